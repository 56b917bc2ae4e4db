/*
 * Runs command-line clients as child processes and captures what they print. RunProgram does the
 * work: it forks, writes the input, closes the child's stdin, collects the output until end of
 * file or the deadline, and then reaps the child. RunTsql and RunIsql build argument lists for it,
 * and Has searches the result.
 */
#include "ClientProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace torvane::standin::clients {

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::seconds limit) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the spare pipe ends out of the started program; the copies made by dup2
  // lack the flag and stay open. A child holding in[1] would not see the end of its own input.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot create pipes");
  }
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("cannot fork");
  }
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached when execvp fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
  }
  close(in[0]);
  // While this copy of the write end stayed open, read below could not report end of file.
  close(out[1]);
  // A client that quits before reading its input then makes write fail, which ends the loop,
  // instead of killing the test process.
  signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = write(in[1], input.data() + written, input.size() - written);
    if (n <= 0) {
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  close(in[1]);

  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = false;
  while (true) {
    // Waiting for the time left, not the full limit, stops a client that keeps printing from
    // extending its run.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) == 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    char buffer[4096];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal of its own also gives -1.
  result.exitCode = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ProgramResult RunTsql(int port, const std::string& user, const std::string& password,
                      const std::string& input, const std::string& database) {
  std::vector<std::string> argv{"tsql", "-H", "127.0.0.1", "-p",    std::to_string(port),
                                "-U",   user, "-P",        password};
  if (!database.empty()) {
    argv.insert(argv.end(), {"-D", database});
  }
  return RunProgram(argv, input);
}

ProgramResult RunIsql(int port, const std::string& user, const std::string& password,
                      const std::string& input, const std::string& database) {
  std::string connection = "DRIVER=FreeTDS;SERVER=127.0.0.1," + std::to_string(port) +
                           ";UID=" + user + ";PWD=" + password +
                           ";TDS_Version=7.4;ClientCharset=UTF-8";
  if (!database.empty()) {
    connection += ";DATABASE=" + database;
  }
  return RunProgram({"isql", "-v", "-b", "-k", connection}, input);
}

bool Has(const ProgramResult& result, const std::string& part) {
  return result.output.find(part) != std::string::npos;
}

}  // namespace torvane::standin::clients
