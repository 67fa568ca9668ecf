// Whole files for the tools and the front ends: read in one piece up to a
// size that suits the kind of input, written whole or not at all (under a
// temporary name beside the target, renamed into place once complete). An
// output that is a symbolic link is written at its target; one that is a
// device or a FIFO is written through, as it cannot be replaced; a file
// finished by seeking back (a WAV, a video) refuses them. Every failure is a
// FileError, "PATH: REASON". Temporaries are held for removal on a signal
// (temporaries.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "tools/fileio/temporaries.h"

namespace fileio {

class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, const std::string& reason) : std::runtime_error(path + ": " + reason) {}
};

// The system's reason for the last failed call (errno), as strerror words it.
std::string system_reason();

// The largest input of a kind: `bytes`, and what the input is, for the
// message ("an S3M file").
struct InputLimit {
  std::uint64_t bytes;
  const char* what;
};
inline constexpr InputLimit ANY_INPUT{64u << 20, "an input"};
inline constexpr InputLimit SETTINGS_FILE{1u << 20, "a settings file"};

// The whole of a file; a directory is refused with the system's reason, a
// file over the limit before it is read (a device or FIFO once it has given
// more).
std::vector<std::uint8_t> read_file(const std::string& path, InputLimit limit = ANY_INPUT);
std::string read_text_file(const std::string& path, InputLimit limit = ANY_INPUT);

// Refuses an output that is the input file itself (by any path to it), which
// the write would replace.
void refuse_output_over_input(const std::string& input, const std::string& output);

// Where an output is written: `path`, or the target its symbolic links lead
// to; `direct` when that is something other than a regular file (a device,
// a FIFO), which is written in place of a temporary.
struct OutputTarget {
  std::string path;
  bool direct = false;
};
OutputTarget output_target(const std::string& path);

// For a file finished by seeking back (`what`: "a WAV file"): `path`, or its
// links' target; a device or FIFO is refused.
std::string seekable_output(const std::string& path, const std::string& what);

// The temporary file an output at `path` is written to before it is renamed
// into place: beside it, unique to this process.
std::string temporary_for(const std::string& path);

// Takes back a complete output: removes the regular file it was written to
// (through its links); a device or FIFO is left as it is.
void remove_output(const std::string& path);

// Refuses two outputs of one run on one file (by any path to it, existing or
// not): the second would replace the first. Each is named by what gives it
// ("--wav", "the output").
struct NamedOutput {
  std::string role;
  std::string path;
};
void refuse_shared_outputs(const std::vector<NamedOutput>& outputs);

// Refuses, before a long run, an output that could not be written at its
// end (a missing folder, no permission): tries what the write will do.
void check_writable(const std::string& path);

// A file being written. commit() closes it and renames it into place;
// destroying it without commit() removes the temporary file.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() { return stream_; }
  const std::string& path() const { return path_; }
  void write(const void* data, std::size_t bytes);
  void commit();

 private:
  std::string path_;
  OutputTarget target_;
  std::string temporary_;  // target_.path itself when direct
  std::optional<HeldTemporary> held_;
  std::FILE* stream_ = nullptr;
};

// The same for text written through a C++ stream, with a large buffer (the
// port trace runs to millions of lines).
class OutputStream {
 public:
  explicit OutputStream(std::string path);
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  std::ostream& stream() { return stream_; }
  // A write failed (a full disk): commit() will throw its reason.
  bool failed() const { return !stream_; }
  void commit();

 private:
  static constexpr std::size_t BUFFER_BYTES = 1 << 20;
  std::string path_;
  OutputTarget target_;
  std::string temporary_;  // target_.path itself when direct
  std::optional<HeldTemporary> held_;
  std::unique_ptr<char[]> buffer_{new char[BUFFER_BYTES]};
  std::ofstream stream_;
  bool committed_ = false;
};

void write_file(const std::string& path, std::span<const std::uint8_t> bytes);
void write_text_file(const std::string& path, std::string_view text);

}  // namespace fileio
