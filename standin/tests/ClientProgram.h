#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace torvane::standin::clients {

struct ProgramResult {
  int exitCode = -1;   // -1 when it had to be killed
  std::string output;  // stdout and stderr together
};

// True when the program printed `part` anywhere.
bool Has(const ProgramResult& result, const std::string& part);

// Runs a real client program (tsql, isql) with the given input and a time limit, so a test
// drives the stand-in the way an independent client does.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::seconds limit = std::chrono::seconds(20));

// tsql against the stand-in: "-H 127.0.0.1 -p <port>", numeric so no name is looked up.
ProgramResult RunTsql(int port, const std::string& user, const std::string& password,
                      const std::string& input, const std::string& database = "");

// isql with the FreeTDS driver through a DSN-less connection string.
ProgramResult RunIsql(int port, const std::string& user, const std::string& password,
                      const std::string& input, const std::string& database = "");

}  // namespace torvane::standin::clients
