// Runs a program and writes its peak resident set, in KB, into a file. A child's ru_maxrss
// starts from the high-water mark of the process that forked it, so a benchmark that forks
// the program itself would have its own memory counted; this launcher holds next to nothing.
// Usage: bench_memory_launcher <file> <program> [arguments...]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  const pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 125;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || std::fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(out) != 0) {
    return 125;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
