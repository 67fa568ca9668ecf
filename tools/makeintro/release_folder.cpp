/*
 * Puts a finished release into a folder the user may also keep things in, replacing or deleting
 * only files whose path and fingerprint stand in a record kept there. read_release_record gives
 * the earlier list, staged_tree lists the new files, and write_release takes both. It refuses
 * conflicts first, then copies everything into a staging folder, writes a record covering old and
 * new, renames the copies into place, and removes earlier files the new release lacks. A failure
 * up to that record removes the staging folder and moves nothing.
 */
#include "release_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tools/fileio/files.h"

namespace fs = std::filesystem;

namespace makeintro {

namespace {

// FNV-1a over the file's bytes; a file that cannot be read has none (0).
std::uint64_t fingerprint(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::uint64_t h = 0xcbf29ce484222325ull;
  char buffer[1 << 16];
  // The last read usually comes up short and sets the fail state, so gcount is what lets its bytes
  // into the hash: a file of 70000 bytes gives 65536, then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize k = 0; k < in.gcount(); ++k) {
      h = (h ^ static_cast<unsigned char>(buffer[k])) * 0x100000001b3ull;
    }
  }
  return in.bad() ? 0 : h;
}

// A path the record may name: relative, inside the folder, not the record.
bool inside_folder(const std::string& path) {
  if (path.empty() || path.front() == '/' || path == RECORD_NAME) return false;
  // The staging folder is emptied on each write, so no recorded file may live under it.
  if (*fs::path(path).begin() == STAGING_NAME) return false;
  for (const auto& part : fs::path(path)) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return path.back() != '/';
}

// `path` in `folder` is a regular file reached through real folders only (a
// link the user put there may lead anywhere).
bool plain_file_in(const fs::path& folder, const std::string& path) {
  fs::path at = folder;
  for (const auto& part : fs::path(path)) {
    at /= part;
    // symlink_status doesn't follow links, so a link counts as neither a directory nor a regular
    // file here. For "a/b.txt", "a" must be a real directory and "b.txt" a real file.
    const fs::file_status status = fs::symlink_status(at);
    if (at == folder / path) return fs::is_regular_file(status);
    if (!fs::is_directory(status)) return false;
  }
  return false;
}

// One line per file: 16 hexadecimal digits padded with zeros, a space, then the path up to the
// line's end, so a path may hold spaces. read_release_record relies on these fixed columns.
void write_record(const fs::path& folder, const std::vector<RecordedFile>& files) {
  std::string text;
  for (const RecordedFile& f : files) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx ", static_cast<unsigned long long>(f.fingerprint));
    text += hex + f.path + "\n";
  }
  fileio::write_text_file((folder / RECORD_NAME).string(), text);
}

}  // namespace

// No record means no earlier release and gives an empty list; a damaged line throws instead of
// being skipped. A path may appear twice with different fingerprints, as write_release's interim
// record allows.
std::vector<RecordedFile> read_release_record(const fs::path& folder) {
  const fs::path record = folder / RECORD_NAME;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(record, ec))) return {};
  std::istringstream lines(fileio::read_text_file(record.string(), fileio::SETTINGS_FILE));
  std::vector<RecordedFile> files;
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const auto damaged = [&](const std::string& reason) {
      return std::runtime_error(record.string() + ": line " + std::to_string(number) + ": " + reason +
                                " (remove the file to have make-intro forget its earlier releases)");
    };
    RecordedFile f;
    // 16 digits, the space and at least one character of path make 18. The length is tested first,
    // so that line[16] and the digit range exist.
    if (line.size() < 18 || line[16] != ' ' ||
        !std::all_of(line.begin(), line.begin() + 16, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
      throw damaged("not a fingerprint of 16 hexadecimal digits and a path");
    }
    f.fingerprint = std::stoull(line.substr(0, 16), nullptr, 16);
    f.path = line.substr(17);
    // write_release deletes files by these paths, so one that leads out of the folder must stop
    // here.
    if (!inside_folder(f.path)) throw damaged("\"" + f.path + "\" is not a path inside the folder");
    files.push_back(f);
  }
  return files;
}

// Paths come out relative to the release folder, with `under` in front: "x/y" in `staged` becomes
// "under/x/y". Directory iteration has no fixed order, hence the sort.
std::vector<ReleaseFile> staged_tree(const fs::path& staged, const std::string& under) {
  std::vector<ReleaseFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(staged)) {
    if (!entry.is_regular_file()) continue;
    files.push_back({(fs::path(under) / entry.path().lexically_relative(staged)).generic_string(), entry.path()});
  }
  std::sort(files.begin(), files.end(), [](const ReleaseFile& a, const ReleaseFile& b) { return a.path < b.path; });
  return files;
}

namespace {

// Any matching entry will do, since one path can be recorded with both its old and its new
// fingerprint.
bool recorded_as(const std::vector<RecordedFile>& record, const std::string& path, std::uint64_t fingerprint) {
  return std::any_of(record.begin(), record.end(),
                     [&](const RecordedFile& f) { return f.path == path && f.fingerprint == fingerprint; });
}

// A complete copy: written, then flushed to the disk, so that a full disk
// shows here and not after the moves.
// `shown` names it in a failure.
void copy_whole(const fs::path& from, const fs::path& to, const fs::path& shown) {
  const auto failed = [&](const std::string& reason) {
    return fileio::FileError(shown.string(), "cannot write it (" + reason + "); the release folder is as it was");
  };
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) throw failed(ec.message());
  // fsync works on the file, not on the descriptor's access mode, so opening for reading is enough
  // to flush what copy_file wrote.
  const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    // Taken before close, which can overwrite errno.
    const std::string reason = fileio::system_reason();
    if (fd >= 0) ::close(fd);
    throw failed(reason);
  }
  ::close(fd);
}

}  // namespace

// Throws at the first path that is taken. A path passes when nothing is there and its parents are
// free or real folders, or when it holds a plain file still matching `earlier`.
void refuse_replacing_others(const fs::path& folder, const std::vector<std::string>& paths,
                             const std::vector<RecordedFile>& earlier) {
  for (const std::string& path : paths) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder / path, ec))) {
      // A file of its own cannot be under something of the user's either.
      bool clear = true;
      // For "a/b/c" this looks at "a/b", then "a". A link to a folder counts as something in the
      // way too, because its status is that of the link.
      for (fs::path up = fs::path(path).parent_path(); !up.empty(); up = up.parent_path()) {
        const fs::file_status status = fs::symlink_status(folder / up, ec);
        if (fs::exists(status) && !fs::is_directory(status)) clear = false;
      }
      if (clear) continue;
    } else if (plain_file_in(folder, path) && recorded_as(earlier, path, fingerprint(folder / path))) {
      continue;
    }
    throw std::runtime_error((folder / path).string() +
                             ": not written by make-intro, or changed since; the release would replace it (move it "
                             "away or give another --out)");
  }
}

// `before_moves` may be empty; if it throws, the staging folder is removed and the exception
// passed on, with no release file moved yet. The result tells which earlier files were removed and
// which were kept because they had changed.
ReleaseUpdate write_release(const fs::path& folder, const std::vector<ReleaseFile>& files,
                            const std::vector<RecordedFile>& earlier, const std::function<void()>& before_moves) {
  std::vector<std::string> paths;
  for (const ReleaseFile& f : files) paths.push_back(f.path);
  refuse_replacing_others(folder, paths, earlier);

  fs::create_directories(folder);
  const fs::path staging = folder / STAGING_NAME;
  std::vector<RecordedFile> now;
  std::map<std::string, std::uint64_t> written;
  try {
    // Clears what an interrupted run may have left, so that only this release's files are staged.
    fs::remove_all(staging);
    for (const ReleaseFile& f : files) {
      copy_whole(f.source, staging / f.path, folder / f.path);
      now.push_back({f.path, fingerprint(staging / f.path)});
      written[f.path] = now.back().fingerprint;
    }
    // The folders the moves need, made while a failure still leaves nothing.
    for (const ReleaseFile& f : files) fs::create_directories((folder / f.path).parent_path());
    if (before_moves) before_moves();
    // While the moves run, a path may hold the old file or the new one. Recording both
    // fingerprints lets a run after an interruption recognise either as its own: with two files
    // and only the first moved, the first matches `now` and the second `earlier`.
    std::vector<RecordedFile> both = now;
    both.insert(both.end(), earlier.begin(), earlier.end());
    write_record(folder, both);
  } catch (...) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    throw;
  }

  // Each rename replaces an old file of that name in one step. A failure from here on leaves the
  // combined record in place, which still covers both states.
  for (const ReleaseFile& f : files) fs::rename(staging / f.path, folder / f.path);
  fs::remove_all(staging);

  ReleaseUpdate update;
  for (const RecordedFile& f : earlier) {
    // Skips paths the new release has just written, and second entries of a path already dealt
    // with, so none is reported twice.
    if (written.count(f.path) || std::count(update.removed.begin(), update.removed.end(), f.path) ||
        std::count(update.kept.begin(), update.kept.end(), f.path)) {
      continue;
    }
    if (!plain_file_in(folder, f.path)) continue;  // gone, or no longer a file of ours
    // The user changed this one, so it stays. It is also missing from the final record, and a
    // later release that wants its path will be refused.
    if (!recorded_as(earlier, f.path, fingerprint(folder / f.path))) {
      update.kept.push_back(f.path);
      continue;
    }
    fs::remove(folder / f.path);
    update.removed.push_back(f.path);
    // The folders it leaves empty, up to the release folder.
    for (fs::path dir = fs::path(f.path).parent_path(); !dir.empty(); dir = dir.parent_path()) {
      std::error_code ec;
      // Stops at the first folder that still holds something or can't be removed. The relative
      // path runs out before the release folder itself is reached.
      if (!fs::is_empty(folder / dir, ec) || ec || !fs::remove(folder / dir, ec)) break;
    }
  }
  // Only now, with the old files dealt with, does the record shrink to the new release. Had it
  // done so earlier, an interruption would leave old files that no later run recognises.
  write_record(folder, now);
  return update;
}

}  // namespace makeintro
