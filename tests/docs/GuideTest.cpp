// The operator's guide, read as an operator reads it beside the window: it must name the
// window's captions and messages as the program shows them, every setting and exit status
// that the README documents, and only pictures that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backup/BackupMessages.h"
#include "backup/FailureHint.h"
#include "dbaccess/LoginMessages.h"
#include "form/DialogTexts.h"
#include "settings/SettingsMessages.h"

namespace {

using namespace torvane;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Does not stop the test: an unreadable file is reported here and then treated as empty text.
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first cells of the rows of the first table after the line that starts with `heading`
// (a section title or a table's header row), the separator row left out.
std::vector<std::string> FirstColumn(const std::string& text, const std::string& heading) {
  const auto lines = Lines(text);
  // rfind with position 0 tests for a prefix, without searching the rest of the line.
  auto at = std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.rfind(heading, 0) == 0; });
  EXPECT_NE(at, lines.end()) << "no line starts with " << heading;
  if (at == lines.end()) return {};
  // A heading that starts with a bar is itself the header row; after a section title the search
  // moves on to the first line that starts with one.
  if (at->front() != '|') {
    at = std::find_if(at, lines.end(),
                      [](const std::string& line) { return !line.empty() && line.front() == '|'; });
  }
  std::vector<std::string> cells;
  // Starts below the header row and stops at the first line that is not a table row. If no table
  // was found, the loop does not run and the result is empty.
  for (auto row = at == lines.end() ? at : at + 1;
       row != lines.end() && !row->empty() && row->front() == '|'; ++row) {
    const auto end = row->find('|', 1);
    // Takes the text between the first two bars with its padding: "| A | B |" gives " A ".
    const std::string cell = row->substr(1, end - 1);
    // Only dashes, colons and blanks: the separator row, but also a row whose first cell is empty.
    if (cell.find_first_not_of("-: ") == std::string::npos) continue;
    cells.push_back(cell);
  }
  return cells;
}

// Collects what the first group of the pattern captured, so a pattern needs one. The results are
// copies, and repeats collapse in the set. Callers may pass a temporary regex, as it lives until
// the call is over.
std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

std::string WithoutAccessKey(std::string caption) {
  // Every ampersand goes, so "&Name" becomes "Name" as the window draws it.
  std::erase(caption, '&');
  return caption;
}

class GuideTest : public ::testing::Test {
 protected:
  const std::string guide = ReadFile(TORVANE_GUIDE_PATH);
  const std::string readme = ReadFile(TORVANE_README_PATH);
};

TEST_F(GuideTest, ItsTableOfFieldsNamesEachFieldByTheCaptionOfTheWindow) {
  std::set<std::string> named;
  for (const auto& cell : FirstColumn(guide, "| Campo |")) {
    // The lazy match ends at the nearest closing asterisks, so two bold names in one cell stay two
    // names.
    named.merge(Matches(cell, std::regex(R"(\*\*(.+?)\*\*)")));
  }
  const std::set<std::string> captions{
      WithoutAccessKey(form::kProviderCaption), WithoutAccessKey(form::kServerCaption),
      WithoutAccessKey(form::kDatabaseCaption), WithoutAccessKey(form::kDestinationCaption)};
  // Equal sets: a caption the guide leaves out fails the test, and so does a bold name that the
  // window lacks.
  EXPECT_EQ(named, captions);
}

// Blanks and line ends count as one blank, as in the rendered page.
std::string Flowed(const std::string& text) {
  std::string flowed;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    // A blank is added only after a character that is not one, so "a \n b" becomes "a b". Blanks
    // at the very start vanish, while one at the end stays.
    if (!blank || (!flowed.empty() && flowed.back() != ' ')) flowed += blank ? ' ' : c;
  }
  return flowed;
}

// A message that the program follows with a path or a name, without its closing ": ".
std::string Lead(const std::string& message) {
  // The argument is a set of characters, so any run of colons and blanks at the end goes: "Text: "
  // gives "Text". A message of nothing else gives npos + 1, which is 0, and so an empty string.
  return message.substr(0, message.find_last_not_of(": ") + 1);
}

TEST_F(GuideTest, ItQuotesTheProgramsTextsAsTheProgramShowsThem) {
  // A phrase may wrap over two lines in the guide's source; without this, find would miss it.
  const std::string page = Flowed(guide);
  // Button captions are expected in bold and complete messages in quotation marks. Those that go
  // through Lead are sought without quotes, because a path or name may follow them.
  for (const std::string& text :
       {std::string(form::kWindowTitle), "**" + WithoutAccessKey(form::kAcceptCaption) + "**",
        "**" + WithoutAccessKey(form::kCancelCaption) + "**",
        "**" + std::string(form::kBrowseCaption) + "**",
        "\"" + std::string(form::kSqlServerProvider) + "\"",
        "\"" + std::string(backup::kBackupSucceeded) + "\"", Lead(backup::kErrorReportHeading),
        "\"" + std::string(backup::kBackupCancelledText) + "\"",
        "\"" + backup::ProgressText(40) + "\"", Lead(settings::kHiveTooLarge),
        Lead(settings::kHiveWritableByOthers), Lead(dbaccess::kCredentialsExposedText),
        Lead(dbaccess::kCredentialsMachineExposedText), Lead(dbaccess::kCredentialsForeignText),
        Lead(dbaccess::kCredentialsNotRegularText), Lead(dbaccess::kCredentialsTooLargeText),
        Lead(dbaccess::kCredentialsLineText)}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

// The guide's sample report is one the program writes: its fourth line is the hint that the
// program gives for the three lines above it.
TEST_F(GuideTest, ItsSampleReportEndsInTheProgramsHint) {
  const auto lines = Lines(guide);
  const auto sample = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.ends_with("Por ejemplo:");
  });
  // The four blanks are the indent of a Markdown code block, and the line must match entirely. If
  // the introducing line is missing, the search covers an empty range and also ends at
  // lines.end().
  const auto heading =
      std::find(sample, lines.end(), "    " + Lead(backup::kErrorReportHeading).append(":"));
  // Guards the accesses to heading[1] through heading[3] below.
  ASSERT_TRUE(heading != lines.end() && lines.end() - heading >= 4);
  std::smatch parts;
  const std::string description = heading[1].substr(4);
  // Splits a line such as "Some text (-5)" into "Some text" and -5. The first group is greedy, so
  // earlier parentheses stay in the description.
  ASSERT_TRUE(std::regex_match(description, parts, std::regex(R"((.*) \((-?\d+)\))")));
  const std::string folder = R"(D:\Copias\)";
  backup::HintContext context;
  context.step = backup::FailedStep::Statement;
  // Server and folder must be those the guide's sample uses, since the hint is compared word for
  // word.
  context.server = "SERVIDOR";
  context.destination = folder;
  const auto hint = backup::FailureHint(
      Failure(std::stoi(parts[2].str()), parts[1].str(), heading[2].substr(4)), context);
  ASSERT_TRUE(hint);
  EXPECT_EQ("    " + *hint, heading[3]);
}

TEST_F(GuideTest, ItExplainsEveryVariableOfTheReadme) {
  std::set<std::string> variables;
  for (const auto& cell : FirstColumn(readme, "## Configuration")) {
    variables.merge(Matches(cell, std::regex("`([A-Z_]+)`")));
  }
  // Without this, a renamed heading or an emptied table would let the loop pass with nothing
  // checked.
  ASSERT_FALSE(variables.empty());
  for (const auto& variable : variables) {
    // The backticks are part of the search, so a variable does not count as explained just because
    // a longer name contains it.
    EXPECT_NE(guide.find("`" + variable + "`"), std::string::npos) << variable;
  }
}

TEST_F(GuideTest, ItsExitStatusesAreTheReadmes) {
  const auto statuses = [](const std::vector<std::string>& cells) {
    std::set<std::string> numbers;
    // The pattern spans the whole cell, so a cell counts only if it holds a number and blanks; " 2
    // " gives "2".
    for (const auto& cell : cells) numbers.merge(Matches(cell, std::regex(R"(^ *(\d+) *$)")));
    return numbers;
  };
  const auto documented = statuses(FirstColumn(readme, "### Exit status"));
  ASSERT_FALSE(documented.empty());
  // Compared as sets, so the order of the rows is free, but a status found in just one of the two
  // documents fails.
  EXPECT_EQ(statuses(FirstColumn(guide, "### Estado de salida")), documented);
}

TEST_F(GuideTest, EveryPictureItShowsExists) {
  // Captures the path between the parentheses of a Markdown image; the alternative text may be
  // empty.
  const auto pictures = Matches(guide, std::regex(R"(!\[[^\]]*\]\(([^)]+)\))"));
  ASSERT_FALSE(pictures.empty());
  const auto folder = std::filesystem::path(TORVANE_GUIDE_PATH).parent_path();
  for (const auto& picture : pictures) {
    // Picture paths are relative to the guide's own folder, not to the directory in which the test
    // runs.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / picture)) << picture;
  }
}

}  // namespace
