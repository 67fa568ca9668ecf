/*
 * Collects output in a temporary file that commit() closes and renames to the final path. A
 * non-null stream_ means the file is still uncommitted, which tells the destructor to delete it;
 * write() must not be called after commit().
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace {

std::runtime_error file_error(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  // The process id keeps two processes writing the same path from sharing a temporary file.
  temporary_ = path_ + ".tmp" + std::to_string(::getpid());
  stream_ = std::fopen(temporary_.c_str(), "wb");
  if (!stream_) throw file_error("cannot write", path_);
}

OutputFile::~OutputFile() {
  if (stream_) {
    std::fclose(stream_);
    std::remove(temporary_.c_str());
  }
}

void OutputFile::write(const void* data, std::size_t bytes) {
  if (bytes != 0 && std::fwrite(data, 1, bytes, stream_) != bytes) throw file_error("cannot write", path_);
}

void OutputFile::commit() {
  std::FILE* stream = stream_;
  // Cleared first, so the destructor does not close the stream again if a step below throws.
  stream_ = nullptr;
  // Closing flushes buffered data, so a full disk may show up only here.
  if (std::fclose(stream) != 0) {
    std::remove(temporary_.c_str());
    throw file_error("cannot write", path_);
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    std::remove(temporary_.c_str());
    throw file_error("cannot rename into place", path_);
  }
}
