#pragma once

#include <string>
#include <string_view>

#include "settings/PosixFile.h"

namespace torvane::settings {

// A new file that takes a name in a folder whole or not at all. It is made beside the name,
// under a temporary name of its own (".<name>.XXXXXX"); Commit() writes its bytes to disk,
// gives it the name and writes the folder's entry to disk, so that a crash at any moment
// leaves the old file or the new one. Destroyed without a commit, it removes its temporary
// file and leaves the name as it was.
class ReplacementFile {
 public:
  // Makes the temporary file in `folder` (kept open by the caller while this lives), readable
  // and writable by its owner only; failed() tells whether it could not.
  ReplacementFile(int folder, std::string_view name);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  // 0, or the errno of the failure to make the temporary file.
  int failed() const { return error_; }
  // The temporary file, to give its owner and mode.
  int fd() const { return file_.get(); }

  // Appends the bytes: 0 or errno.
  int Write(std::string_view data);
  // Replaces the file of the name, or with `replace` false gives the name only when no file
  // has it (EEXIST when one has). 0 or errno; on failure the temporary file is removed and
  // the name is as it was.
  int Commit(bool replace = true);

  // The prefix of the temporary files made for `name`: the name behind a dot and before one.
  static std::string TemporaryPrefix(std::string_view name);
  // Their random part's length.
  static constexpr std::size_t kRandomPart = 6;

 private:
  int folder_;
  std::string name_;
  std::string temporary_;
  Descriptor file_;
  int error_ = 0;
};

}  // namespace torvane::settings
