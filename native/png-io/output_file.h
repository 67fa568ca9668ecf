// Files that appear whole or not at all: written under a temporary name in
// the same directory and renamed into place once complete.
#pragma once

#include <cstdio>
#include <string>

// A file being written. commit() closes and renames it; destroying it without
// commit() removes the temporary file. Errors throw std::runtime_error naming
// the file.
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
