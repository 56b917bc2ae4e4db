/*
 * Looks at raw memory and process settings to check that secrets do not linger: a wiped text must
 * leave zeros in its buffer, a destroyed login must leave no password in its storage, and a
 * process that forbids core dumps must report them as forbidden.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "common/Wipe.h"
#include "dbaccess/Logins.h"

#ifndef _WIN32
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/CoreDumps.h"
#endif

namespace torvane {
namespace {

template <typename Text>
void ExpectWipedInPlace(Text text) {
  const auto* buffer = reinterpret_cast<const unsigned char*>(text.data());
  // Measured before the wipe, and by capacity rather than length, so that the unused tail is
  // checked too.
  const std::size_t bytes = text.capacity() * sizeof(typename Text::value_type);
  Wipe(text);
  EXPECT_TRUE(text.empty());
  // Must stop the test on failure: if the text had moved to another buffer, the check below would
  // read released memory.
  ASSERT_EQ(reinterpret_cast<const unsigned char*>(text.data()), buffer) << "the same buffer";
  EXPECT_TRUE(std::all_of(buffer, buffer + bytes, [](unsigned char b) { return b == 0; }));
}

TEST(WipeTest, ZeroesTheWholeBufferOfANarrowOrWideText) {
  ExpectWipedInPlace(std::string("Kx7Primaria93;{q}=z, long enough for the heap"));
  ExpectWipedInPlace(std::string("corta"));
  ExpectWipedInPlace(std::u16string(u"Wm4Respaldo58, la copia UTF-16 del texto"));
  std::string shortened(64, 'x');
  shortened.resize(3);
  ExpectWipedInPlace(shortened);
}

// A password short enough to live inside the login object itself, where a test can still look
// after the object is gone.
TEST(WipeTest, ALoginLeavesNoPasswordBehind) {
  // The array outlives the login built in it, so its bytes can be searched after the explicit
  // destructor call.
  alignas(dbaccess::Login) unsigned char storage[sizeof(dbaccess::Login)];
  auto* login = new (storage) dbaccess::Login{"sa", "Qz2Equiv71"};
  login->~Login();
  const std::string bytes(reinterpret_cast<const char*>(storage), sizeof storage);
  EXPECT_EQ(bytes.find("Qz2Equiv71"), std::string::npos);
}

#ifndef _WIN32
TEST(CoreDumpsTest, AreForbiddenByTheLimitAndTheDumpableFlag) {
  // The limits are changed in a child, so the test process keeps its own; the verdict comes back
  // as the exit status.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ForbidCoreDumps();
    rlimit limit{};
    ::getrlimit(RLIMIT_CORE, &limit);
    const bool ok = limit.rlim_cur == 0 && limit.rlim_max == 0 && ::prctl(PR_GET_DUMPABLE) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

}  // namespace
}  // namespace torvane
