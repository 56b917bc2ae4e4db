/*
 * Checks the temporary FreeTDS configuration that a FreeTdsServerSection keeps for as long as it
 * lives. The fixture points XDG_RUNTIME_DIR at a folder of its own and FREETDSCONF at a known
 * value; the constructor writes below the first and redirects the second, and the destructor must
 * undo both. The environment belongs to the whole process, so these tests cannot run in parallel
 * threads.
 */
#include "dbaccess/FreeTdsServerSection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/ConnectionMessages.h"

namespace torvane::dbaccess {
namespace {

// A file that cannot be opened reads as an empty string, so the comparison fails and nothing is
// thrown.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FreeTdsServerSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    runtime_ =
        std::filesystem::temp_directory_path() / ("torvane-section-" + std::to_string(::getpid()));
    std::filesystem::create_directory(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::setenv("FREETDSCONF", "/operators/own.conf", 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("FREETDSCONF");
    std::filesystem::remove_all(runtime_);
  }
  // Outlives the sections, which are local to the test bodies, so TearDown removes it last.
  std::filesystem::path runtime_;
};

TEST_F(FreeTdsServerSectionTest, WritesAPrivateSectionAndRemovesItAfterwards) {
  const std::filesystem::path ca = runtime_ / "operator-ca.pem";
  std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
  // Declared outside the block so that the path is still known once the section is gone.
  std::filesystem::path config;
  {
    const FreeTdsServerSection section("sql.example\\CONTA", ca.string(), "FreeTDS");
    config = std::getenv("FREETDSCONF");
    // Two levels up: the section makes a folder of its own in the runtime folder and puts the file
    // there.
    EXPECT_EQ(config.parent_path().parent_path(), runtime_);
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(::stat(config.parent_path().c_str(), &folder), 0);
    ASSERT_EQ(::stat(config.c_str(), &file), 0);
    // The mask drops the file type and keeps the permission and special bits: a regular file's
    // 0100600 becomes 0600.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    const std::filesystem::path copy = config.parent_path() / "ca.pem";
    // The server splits at the backslash into host and instance, and the CA line names the private
    // copy, not the operator's file.
    EXPECT_EQ(ReadAll(config), std::string("[") + FreeTdsServerSection::Name() +
                                   "]\nhost = sql.example\ninstance = CONTA\n"
                                   "encryption = require\nca file = " +
                                   copy.string() + "\ncheck certificate hostname = yes\n");
    EXPECT_EQ(ReadAll(copy), "-----BEGIN CERTIFICATE-----\n");
  }
  EXPECT_FALSE(std::filesystem::exists(config.parent_path()));
  EXPECT_STREQ(std::getenv("FREETDSCONF"), "/operators/own.conf");
}

TEST_F(FreeTdsServerSectionTest, TakesTheSystemsAuthoritiesWithoutACaFile) {
  const FreeTdsServerSection section("127.0.0.1,1433", "", "FreeTDS");
  const std::string config = ReadAll(std::getenv("FREETDSCONF"));
  // The line breaks in the searched text make it match a whole line, so a port 14330 would not
  // pass.
  EXPECT_NE(config.find("\nport = 1433\n"), std::string::npos) << config;
  EXPECT_NE(config.find("\nca file = system\n"), std::string::npos) << config;
}

TEST_F(FreeTdsServerSectionTest, RefusesWhatTheFileCannotCarry) {
  // Returns the refusal's text, or "accepted", which matches none of the expectations below.
  const auto description = [](const std::string& server, const std::string& caFile) {
    try {
      const FreeTdsServerSection section(server, caFile, "FreeTDS");
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kErrorInvalidSetting);
      // The constructor threw, so no destructor will run: the variable must already have its old
      // value here.
      EXPECT_STREQ(std::getenv("FREETDSCONF"), "/operators/own.conf");
      return failure.description();
    }
    return std::string("accepted");
  };
  EXPECT_EQ(description("a;b,1433", ""), std::string(kServerNotCheckableText) + "a;b,1433");
  EXPECT_EQ(description("host\\IN#ST", ""), std::string(kServerNotCheckableText) + "host\\IN#ST");
  EXPECT_EQ(description("host,1433", "/no/such/ca.pem"),
            std::string(kCaFileUnreadableText) + "/no/such/ca.pem.");
  // A folder exists but cannot be read as a certificate file, and is refused like a missing one.
  EXPECT_EQ(description("host,1433", runtime_.string()),
            std::string(kCaFileUnreadableText) + runtime_.string() + ".");
  // Holds only because this test puts no file of its own in the runtime folder: the four refusals
  // left nothing there.
  EXPECT_TRUE(std::filesystem::is_empty(runtime_));
}

}  // namespace
}  // namespace torvane::dbaccess
