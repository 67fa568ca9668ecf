/*
 * Writes a list of named byte buffers to a zip archive through libzip, and reads entries or the
 * archive comment back. Writing only queues the comment and entries on an open handle; the
 * compressing and file output happen in the closing call, so the caller's buffers must last until
 * then. Failures libzip reports while opening, adding, closing or reading become a FileError
 * carrying the archive's path and a reason.
 */
#include "release_zip.h"

#include <ctime>
#include <memory>

#include <zip.h>

#include "tools/fileio/files.h"

namespace makeintro {

namespace {

std::string zip_reason(zip_t* archive) { return zip_strerror(archive); }

// A failed zip_open leaves no archive to ask, only a code, so a temporary error object turns it
// into text. The text belongs to that object and is copied before zip_error_fini releases it.
std::string open_reason(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  return reason;
}

}  // namespace

void write_zip(const std::string& path, const std::vector<ZipEntry>& entries, const std::string& comment) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) throw fileio::FileError(path, open_reason(code));
  // The format stores the comment's length in 16 bits: 65535 bytes pass, 65536 are refused before
  // the cast could wrap to 0.
  if (comment.size() > 0xFFFF ||
      (!comment.empty() && zip_set_archive_comment(archive, comment.data(), static_cast<zip_uint16_t>(comment.size())) != 0)) {
    // Copied first, because zip_discard frees the archive that holds the message.
    const std::string reason = comment.size() > 0xFFFF ? "a comment longer than an archive holds" : zip_reason(archive);
    zip_discard(archive);
    throw fileio::FileError(path, reason);
  }
  const std::time_t now = std::time(nullptr);
  for (const ZipEntry& entry : entries) {
    // The final 0 leaves ownership of the bytes with `entry`; libzip will not free them.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    zip_int64_t index = source != nullptr ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_CP437) : -1;
    if (index < 0) {
      // The archive takes over the source only when zip_file_add succeeds, so after a failure it
      // is freed here.
      if (source != nullptr) zip_source_free(source);
      const std::string reason = zip_reason(archive);
      zip_discard(archive);
      throw fileio::FileError(path, reason);
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), now, 0);
  }
  // The buffers are read here, while `entries` is alive.
  if (zip_close(archive) != 0) {
    const std::string reason = zip_reason(archive);
    // A failed zip_close leaves the handle open, so it still has to be released.
    zip_discard(archive);
    throw fileio::FileError(path, reason);
  }
}

std::vector<ZipEntry> read_zip(const std::string& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) throw fileio::FileError(path, open_reason(code));
  // Frees the handle on return and on every throw below; discarding suits an archive that was only
  // read.
  std::unique_ptr<zip_t, decltype(&zip_discard)> owner(archive, zip_discard);
  std::vector<ZipEntry> entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t k = 0; k < count; ++k) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(k), 0, &stat) != 0)
      throw fileio::FileError(path, zip_reason(archive));
    ZipEntry entry{stat.name, std::vector<std::uint8_t>(stat.size)};
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(k), 0);
    if (file == nullptr) throw fileio::FileError(path, zip_reason(archive));
    const zip_int64_t got = zip_fread(file, entry.bytes.data(), stat.size);
    zip_fclose(file);
    if (got != static_cast<zip_int64_t>(stat.size)) throw fileio::FileError(path, "short entry " + entry.name);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string read_zip_comment(const std::string& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) throw fileio::FileError(path, open_reason(code));
  std::unique_ptr<zip_t, decltype(&zip_discard)> owner(archive, zip_discard);
  int length = 0;
  const char* comment = zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
  // Built from the reported length, so a zero byte inside the comment does not cut it short.
  return comment == nullptr ? std::string() : std::string(comment, static_cast<std::size_t>(length));
}

}  // namespace makeintro
