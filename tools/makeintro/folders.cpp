/*
 * Checks, marks and locks the folders a run writes to. check_folders changes nothing on disk: it
 * tests each folder alone, then the two against each other, and throws at the first reason found.
 * claim_build_folder leaves the mark that a later check looks for, and FolderLock holds a folder
 * through an open descriptor.
 */
#include "folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "tools/fileio/files.h"

namespace fs = std::filesystem;

namespace makeintro {

namespace {

struct Given {
  const char* option;
  fs::path path;
};

std::runtime_error refused(const Given& g, const std::string& reason) {
  return std::runtime_error(std::string(g.option) + " " + g.path.string() + ": " + reason);
}

// `inner` is `outer` or inside it (both made absolute, links resolved where they exist).
bool within(const fs::path& inner, const fs::path& outer) {
  // The paths are compared name by name, not letter by letter: /a/bc is not inside /a/b, because
  // bc and b differ as whole names. A path counts as inside itself.
  const auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
  return ec ? fs::absolute(path).lexically_normal() : p;
}

// What each folder must be on its own.
void check_one(const Given& g, const fs::path& tree) {
  struct stat link {};
  struct stat info {};
  if (::lstat(g.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::stat(g.path.c_str(), &info) != 0) {
    const bool missing = errno == ENOENT;
    const std::string reason = fileio::system_reason();
    std::error_code ec;
    throw refused(g, "a symbolic link to " + fs::read_symlink(g.path, ec).string() + ", which " +
                         (missing ? "does not exist" : "cannot be reached (" + reason + ")"));
  }
  if (::stat(g.path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) throw refused(g, "not a folder");
  // The folder, or the nearest one above it that exists, must take files.
  fs::path existing = fs::absolute(g.path);
  // For /a/b/c where only /a exists this stops at /a. The root is its own parent, which ends the
  // climb.
  while (!fs::exists(existing) && existing.has_parent_path() && existing != existing.parent_path()) {
    existing = existing.parent_path();
  }
  if (!fs::is_directory(existing)) throw refused(g, existing.string() + " is not a folder");
  if (::access(existing.c_str(), W_OK | X_OK) != 0) {
    throw refused(g, "cannot write in " + existing.string() + " (" + fileio::system_reason() + ")");
  }
  if (!tree.empty() && fs::is_directory(tree)) {
    const fs::path source = resolved(tree), target = resolved(g.path);
    const auto [s, t] = std::mismatch(source.begin(), source.end(), target.begin(), target.end());
    // s at its end means the target lies in the tree, and t then names the first folder below it:
    // with tree /src, /src/out/release is let through and /src/assets refused. t at its end is the
    // tree itself, which must be tested before *t is read.
    if (s == source.end() && (t == target.end() || (*t != "out" && *t != "build"))) {
      throw refused(g, "inside the source tree; give a folder elsewhere (or under out/)");
    }
  }
}

}  // namespace

void check_folders(const fs::path& out, const fs::path& build, const fs::path& tree) {
  const Given o{"--out", out}, b{"--build-dir", build};
  check_one(o, tree);
  check_one(b, tree);
  const fs::path ro = resolved(out), rb = resolved(build);
  if (ro == rb) throw refused(o, "is the build folder as well; give --out and --build-dir folders of their own");
  if (within(ro, rb)) throw refused(o, "is inside the build folder " + build.string() + "; give it a folder elsewhere");
  if (within(rb, ro)) throw refused(b, "is inside the release folder " + out.string() + "; give it a folder elsewhere");
  std::error_code ec;
  // A missing or empty folder passes. symlink_status looks at the mark without following it, and
  // is_empty gives false when it fails, so a folder that cannot be listed is refused.
  if (fs::is_directory(build) && !fs::exists(fs::symlink_status(build / BUILD_MARK, ec)) &&
      !fs::is_empty(build, ec)) {
    throw refused(b, "holds files make-intro did not make (no " + std::string(BUILD_MARK) +
                         "); give an empty folder or a new one");
  }
}

// Call it after check_folders: it marks whatever folder it is given, even a full one, and later
// checks then take that folder as make-intro's.
void claim_build_folder(const fs::path& build) {
  fs::create_directories(build);
  if (!fs::exists(build / BUILD_MARK)) {
    fileio::write_text_file((build / BUILD_MARK).string(), "make-intro's build folder: it may remove anything here\n");
  }
}

FolderLock::FolderLock(const fs::path& folder, const std::string& role, const std::string& option) {
  std::error_code ec;
  created_ = fs::create_directories(folder, ec);
  if (ec) throw fileio::FileError(folder.string(), ec.message());
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw fileio::FileError(folder.string(), fileio::system_reason());
  // LOCK_NB makes a held lock fail at once instead of waiting. A constructor that throws gets no
  // destructor call, so the descriptor is closed here, after errno has been read.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    const std::string reason = held ? "" : fileio::system_reason();
    ::close(fd_);
    if (created_) fs::remove(folder, ec);
    if (held) {
      throw std::runtime_error(role + " " + folder.string() + ": another make-intro run is " +
                               (role == "build folder" ? "building" : "writing") + " there; wait for it or give another " +
                               option);
    }
    throw fileio::FileError(folder.string(), "cannot lock it (" + reason + ")");
  }
}

// Closing the descriptor gives the lock back; O_CLOEXEC kept started programs from holding a copy
// of it.
FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace makeintro
