#include "startup/InformationRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;
using torvane::startup::InformationRequest;
using torvane::startup::InformationSurface;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string Help(InformationSurface surface) {
  return InformationRequest("--help", "torvane-copia", surface).value_or("");
}

TEST(InformationRequest, OnlyTheWholeOptionIsOne) {
  for (const char* text : {"", "EJECUCIONAUTOMATICA", "--HELP", "--help x", " --version", "-h"}) {
    for (const auto surface : {InformationSurface::Terminal, InformationSurface::MessageBox}) {
      EXPECT_FALSE(InformationRequest(text, "torvane-copia", surface)) << text;
    }
  }
}

TEST(InformationRequest, TheVersionIsTheNameAndNumberOnBothSurfaces) {
  for (const auto surface : {InformationSurface::Terminal, InformationSurface::MessageBox}) {
    EXPECT_EQ(InformationRequest("--version", "torvane-copia", surface).value_or(""),
              "torvane-copia " TORVANE_VERSION "\n");
  }
}

// Both name the operator's guide and the README where they are installed, not an English
// manual page that a Windows machine or a build tree does not have.
TEST(InformationRequest, HelpNamesTheInstalledGuideAndReadme) {
  const std::string terminal = Help(InformationSurface::Terminal);
  EXPECT_THAT(terminal, HasSubstr(std::string(TORVANE_DOC_DIR) + "/guia-del-operador.html"));
  EXPECT_THAT(terminal, HasSubstr("man -L es torvane-copia"));
  EXPECT_THAT(terminal, Not(HasSubstr("man torvane-copia")));

  const std::string box = Help(InformationSurface::MessageBox);
  EXPECT_THAT(box, HasSubstr("guia-del-operador.html"));
  EXPECT_THAT(box, HasSubstr("README.txt"));
  EXPECT_THAT(box, HasSubstr("C:\\Program Files\\Torvane 2000\\Copia de seguridad"));
  EXPECT_THAT(box, Not(HasSubstr("man ")));
  EXPECT_THAT(box, Not(HasSubstr(TORVANE_DOC_DIR)));
}

// A box draws in a proportional font and wraps long lines itself: blanks that align columns
// on a terminal come out ragged there, and a line broken for 80 columns is broken twice.
TEST(InformationRequest, HelpInABoxHasOneShortLineAnOptionAndNoColumns) {
  const std::string box = Help(InformationSurface::MessageBox);
  for (const std::string& line : Lines(box)) {
    EXPECT_THAT(line, Not(HasSubstr("  "))) << line;
    EXPECT_FALSE(!line.empty() && line.front() == ' ') << line;
  }
  for (const char* option : {"EJECUCIONAUTOMATICA", "--help", "--version"}) {
    int lines = 0;
    for (const std::string& line : Lines(box)) {
      if (line.find(option) == std::string::npos) continue;
      ++lines;
      EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_EQ(lines, 1) << option;
  }
}

TEST(InformationRequest, HelpOnATerminalFitsEightyColumns) {
  const std::string terminal = Help(InformationSurface::Terminal);
  EXPECT_THAT(terminal, testing::StartsWith("Uso: torvane-copia [EJECUCIONAUTOMATICA]\n"));
  for (const std::string& line : Lines(terminal)) {
    // Counted in characters: the accented letters take two bytes each.
    std::size_t characters = 0;
    for (const char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(characters, 80u) << line;
  }
}

}  // namespace
