#pragma once

// The few POSIX calls that the tests make and MinGW's C runtime lacks, over their Windows
// equivalents, so that the same test sources build for Windows.
#include <direct.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

inline struct tm* gmtime_r(const time_t* time, struct tm* result) {
  return gmtime_s(result, time) == 0 ? result : nullptr;
}

inline struct tm* localtime_r(const time_t* time, struct tm* result) {
  return localtime_s(result, time) == 0 ? result : nullptr;
}

// The template's trailing XXXXXX become a name that no file has yet, and the folder is made.
inline char* mkdtemp(char* pattern) {
  const size_t length = strlen(pattern) + 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char* candidate = static_cast<char*>(malloc(length));
    if (candidate == nullptr) return nullptr;
    memcpy(candidate, pattern, length);
    const bool made = _mktemp_s(candidate, length) == 0 && _mkdir(candidate) == 0;
    if (made) memcpy(pattern, candidate, length);
    free(candidate);
    if (made) return pattern;
  }
  return nullptr;
}
