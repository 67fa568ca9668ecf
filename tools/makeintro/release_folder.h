// The release folder holds exactly the latest release: what an earlier run
// wrote there and this one does not is removed, and nothing else. The folder
// keeps a record of the files make-intro wrote (RECORD_NAME: a line per file,
// its content's fingerprint and its path in the folder); a recorded file that
// was changed since is kept, as is everything never recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace makeintro {

inline constexpr const char* RECORD_NAME = ".make-intro-files";

struct RecordedFile {
  std::string path;  // inside the folder, '/'-separated
  std::uint64_t fingerprint = 0;
};

// A file of this release: its path inside the folder and where it is staged.
struct ReleaseFile {
  std::string path;
  std::filesystem::path source;
};

// What the last run recorded in `folder`: nothing when the folder or its record
// does not exist. A damaged record (a line that is not a fingerprint and a
// path inside the folder) throws "RECORD: line N: REASON".
std::vector<RecordedFile> read_release_record(const std::filesystem::path& folder);

// The staged files of `folder` under `under`, as release paths "under/...".
std::vector<ReleaseFile> staged_tree(const std::filesystem::path& staged, const std::string& under);

struct ReleaseUpdate {
  std::vector<std::string> removed;  // earlier files this release does not have
  std::vector<std::string> kept;     // earlier files changed since: left alone
};

// Copies `files` into `folder` (created), then removes the files of `earlier`
// (read_release_record before anything was written) that this release does
// not have, with the folders that leaves empty, and records `files`. Until it
// is done the record names both releases, so an interrupted run loses track
// of nothing.
ReleaseUpdate write_release(const std::filesystem::path& folder, const std::vector<ReleaseFile>& files,
                            const std::vector<RecordedFile>& earlier);

}  // namespace makeintro
