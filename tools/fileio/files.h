// Whole files for the tools and the front ends: read in one piece, written
// whole or not at all (under a temporary name beside the target, renamed into
// place once complete). Every failure is a FileError, "PATH: REASON".
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fileio {

class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, const std::string& reason) : std::runtime_error(path + ": " + reason) {}
};

// The system's reason for the last failed call (errno), as strerror words it.
std::string system_reason();

// The whole of a regular file; a directory is refused with the system's reason.
std::vector<std::uint8_t> read_file(const std::string& path);
std::string read_text_file(const std::string& path);

// Refuses an output that is the input file itself (by any path to it), which
// the write would replace.
void refuse_output_over_input(const std::string& input, const std::string& output);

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
  std::string temporary_;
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
  void commit();

 private:
  static constexpr std::size_t BUFFER_BYTES = 1 << 20;
  std::string path_;
  std::string temporary_;
  std::unique_ptr<char[]> buffer_{new char[BUFFER_BYTES]};
  std::ofstream stream_;
  bool committed_ = false;
};

void write_file(const std::string& path, std::span<const std::uint8_t> bytes);
void write_text_file(const std::string& path, std::string_view text);

}  // namespace fileio
