/*
 * Replaces one release with the next in a folder that may also hold the user's own files. A text
 * record of paths and content hashes carries the state from run to run: read_release_record loads
 * and checks it, staged_tree lists what is to be published, and write_release copies, prunes and
 * rewrites the record. The caller must read the record before write_release runs, which overwrites
 * it before copying anything. An old file is deleted only if its path was recorded and its content
 * still has the recorded hash.
 */
#include "release_folder.h"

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
  // The last read usually comes up short and puts the stream in a failed state; testing gcount()
  // lets that partial block be hashed too.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize k = 0; k < in.gcount(); ++k) {
      h = (h ^ static_cast<unsigned char>(buffer[k])) * 0x100000001b3ull;
    }
  }
  // A read error midway also gives 0, so the hash of half a file is not returned as if it were the
  // whole.
  return in.bad() ? 0 : h;
}

// A path the record may name: relative, inside the folder, not the record.
bool inside_folder(const std::string& path) {
  if (path.empty() || path.front() == '/' || path == RECORD_NAME) return false;
  // Checked part by part, so "a/../b" is refused even though it would resolve inside the folder.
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
    // symlink_status describes the link itself. With plain status, a file below a linked directory
    // would pass, and write_release could delete it at the link's target.
    const fs::file_status status = fs::symlink_status(at);
    if (at == folder / path) return fs::is_regular_file(status);
    if (!fs::is_directory(status)) return false;
  }
  return false;
}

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

std::vector<RecordedFile> read_release_record(const fs::path& folder) {
  const fs::path record = folder / RECORD_NAME;
  std::error_code ec;
  // No record means no earlier release. A dangling link still counts as present here, so it
  // reaches the read below and does not pass for a first run.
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
    // 18 characters is the shortest valid line: 16 digits, a space and a one-character path. The
    // length is tested first because the other tests index up to 16; a blank line counts as
    // damage.
    if (line.size() < 18 || line[16] != ' ' ||
        !std::all_of(line.begin(), line.begin() + 16, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
      throw damaged("not a fingerprint of 16 hexadecimal digits and a path");
    }
    f.fingerprint = std::stoull(line.substr(0, 16), nullptr, 16);
    f.path = line.substr(17);
    if (!inside_folder(f.path)) throw damaged("\"" + f.path + "\" is not a path inside the folder");
    files.push_back(f);
  }
  return files;
}

std::vector<ReleaseFile> staged_tree(const fs::path& staged, const std::string& under) {
  std::vector<ReleaseFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(staged)) {
    if (!entry.is_regular_file()) continue;
    files.push_back({(fs::path(under) / entry.path().lexically_relative(staged)).generic_string(), entry.path()});
  }
  // Directory iteration has no fixed order; sorting makes equal trees give equal lists.
  std::sort(files.begin(), files.end(), [](const ReleaseFile& a, const ReleaseFile& b) { return a.path < b.path; });
  return files;
}

ReleaseUpdate write_release(const fs::path& folder, const std::vector<ReleaseFile>& files,
                            const std::vector<RecordedFile>& earlier) {
  fs::create_directories(folder);
  std::vector<RecordedFile> now;
  std::map<std::string, std::uint64_t> written;
  for (const ReleaseFile& f : files) {
    // Hashed from the staged source, as the copy in the folder does not exist yet or is still the
    // old one.
    now.push_back({f.path, fingerprint(f.source)});
    written[f.path] = now.back().fingerprint;
  }
  std::vector<RecordedFile> stale;
  for (const RecordedFile& f : earlier) {
    if (!written.count(f.path)) stale.push_back(f);
  }
  std::vector<RecordedFile> both = now;
  both.insert(both.end(), stale.begin(), stale.end());
  // Has to precede the first copy: a file copied but not recorded would look like the user's own
  // to the next run and stay for good.
  write_record(folder, both);

  for (const ReleaseFile& f : files) {
    const fs::path target = folder / f.path;
    fs::create_directories(target.parent_path());
    fs::copy_file(f.source, target, fs::copy_options::overwrite_existing);
  }

  ReleaseUpdate update;
  for (const RecordedFile& f : stale) {
    if (!plain_file_in(folder, f.path)) continue;  // gone, or no longer a file of ours
    // An unreadable file hashes to 0 and so normally lands here too. A kept file is absent from
    // the final record, so later runs treat it as the user's.
    if (fingerprint(folder / f.path) != f.fingerprint) {
      update.kept.push_back(f.path);
      continue;
    }
    fs::remove(folder / f.path);
    update.removed.push_back(f.path);
    // The folders it leaves empty, up to the release folder.
    for (fs::path dir = fs::path(f.path).parent_path(); !dir.empty(); dir = dir.parent_path()) {
      // For "a/b/c.txt" this tries a/b, then a, and stops at the first folder that is not empty.
      // The error_code overloads make a failure end the climb, not the release.
      std::error_code ec;
      if (!fs::is_empty(folder / dir, ec) || ec || !fs::remove(folder / dir, ec)) break;
    }
  }
  write_record(folder, now);
  return update;
}

}  // namespace makeintro
