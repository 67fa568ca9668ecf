// The two folders make-intro writes: the release folder (--out) and its own
// build folder (--build-dir). Both are checked together before anything is
// written, and each is locked while a run uses it. make-intro removes or
// replaces only what it made: its build folder carries a mark, and a folder
// that is not empty and has none is never taken as one.
#pragma once

#include <filesystem>
#include <string>

namespace makeintro {

inline constexpr const char* BUILD_MARK = ".make-intro-build";

// Refuses, as "OPTION PATH: REASON", a folder that cannot be used: a
// dangling symbolic link, something other than a folder, a place that cannot
// be written, one inside `tree` (the files make-intro is made from, apart
// from its out/ and build/ folders), the two folders the same or one inside
// the other, and a build folder of someone else's (not empty, no mark).
void check_folders(const std::filesystem::path& out, const std::filesystem::path& build,
                   const std::filesystem::path& tree);

// The build folder made (when missing) and marked as make-intro's.
void claim_build_folder(const std::filesystem::path& build);

// An exclusive lock on a folder (created when missing) for as long as it
// lives, so that two runs never use one folder at once. Refuses
// ("ROLE FOLDER: another make-intro run ...") when another run holds it.
// The programs run under it do not inherit it. `created()` says whether the
// folder was made for it.
class FolderLock {
 public:
  FolderLock(const std::filesystem::path& folder, const std::string& role, const std::string& option);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool created() const { return created_; }

 private:
  int fd_ = -1;
  bool created_ = false;
};

}  // namespace makeintro
