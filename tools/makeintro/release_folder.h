// The release folder holds exactly the latest release: what an earlier run
// wrote there and this one does not is removed, and nothing else. The folder
// keeps a record of the files make-intro wrote (RECORD_NAME: a line per file,
// its content's fingerprint and its path in the folder); a recorded file that
// was changed since is kept, as is everything never recorded, and neither is
// ever replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace makeintro {

inline constexpr const char* RECORD_NAME = ".make-intro-files";
// Where a release is put together before it is moved into place.
inline constexpr const char* STAGING_NAME = ".make-intro-new";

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

// Refuses ("FOLDER/PATH: ...") a release whose `paths` would replace
// something make-intro did not write there (per `earlier`, the folder's
// record) or a file of its own changed since.
void refuse_replacing_others(const std::filesystem::path& folder, const std::vector<std::string>& paths,
                             const std::vector<RecordedFile>& earlier);

// Writes the release whole or not at all: `files` are copied into a
// staging folder inside `folder` (STAGING_NAME) and, once every one is
// complete, moved into place; then the files of `earlier`
// (read_release_record) that this release does not have are removed, with
// the folders that leaves empty, and the record of `files` is written last.
// Until then the record names both releases, so an interrupted run loses
// track of nothing. A failure before the moves leaves the folder as it was.
// Calls `before_moves` once the staging is complete (a stop signal's check).
ReleaseUpdate write_release(const std::filesystem::path& folder, const std::vector<ReleaseFile>& files,
                            const std::vector<RecordedFile>& earlier, const std::function<void()>& before_moves = {});

}  // namespace makeintro
