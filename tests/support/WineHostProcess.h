#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace torvane::support::wine {

// Programs of the Linux host, started from a test that runs under Wine. Wine runs an
// executable named by a host path as a host process of its own, but gives no handle to wait
// on and no pipes to its standard streams: so its output goes to files, and it is known and
// stopped by its host process id.

// Starts arguments[0] (a host path) with the rest as its arguments, its standard output and
// error in the host files given; returns its host process id once it runs. It ends by itself
// when lifetime has passed, so that a test that dies before stopping it leaves nothing behind.
std::int64_t StartHostProcess(const std::vector<std::string>& arguments,
                              const std::string& outputFile, const std::string& errorFile,
                              std::chrono::seconds lifetime);

// Sends SIGTERM, then waits up to timeout for the process to be gone; false when it is not.
bool StopHostProcess(std::int64_t pid, std::chrono::milliseconds timeout);

// The host path of a Windows path, and back, as Wine maps them.
std::string HostPath(const std::filesystem::path& windowsPath);
std::filesystem::path WindowsPath(const std::string& hostPath);

}  // namespace torvane::support::wine
