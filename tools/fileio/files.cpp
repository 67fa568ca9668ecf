#include "tools/fileio/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

std::string system_reason() { return std::strerror(errno); }

namespace {

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

template <typename Container>
Container read_whole(const std::string& path) {
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw FileError(path, system_reason());
  struct stat info {};
  if (::fstat(::fileno(file.get()), &info) != 0) throw FileError(path, system_reason());
  if (S_ISDIR(info.st_mode)) throw FileError(path, std::strerror(EISDIR));
  Container bytes;
  char block[65536];
  while (const std::size_t got = std::fread(block, 1, sizeof block, file.get())) {
    bytes.insert(bytes.end(), block, block + got);
  }
  if (std::ferror(file.get())) throw FileError(path, system_reason());
  return bytes;
}

// The temporary file beside `path`, unique to this process.
std::string temporary_for(const std::string& path) { return path + ".tmp" + std::to_string(::getpid()); }

// Renames the complete temporary file into place; on failure it is removed.
void rename_into_place(const std::string& temporary, const std::string& path) {
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string reason = system_reason();
    std::remove(temporary.c_str());
    throw FileError(path, reason);
  }
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path) { return read_whole<std::vector<std::uint8_t>>(path); }

std::string read_text_file(const std::string& path) { return read_whole<std::string>(path); }

void refuse_output_over_input(const std::string& input, const std::string& output) {
  std::error_code ec;
  if (std::filesystem::equivalent(input, output, ec) && !ec) {
    throw FileError(output, "is the input file as well; give another output");
  }
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), temporary_(temporary_for(path_)) {
  stream_ = std::fopen(temporary_.c_str(), "wb");
  if (!stream_) throw FileError(path_, system_reason());
}

OutputFile::~OutputFile() {
  if (stream_) {
    std::fclose(stream_);
    std::remove(temporary_.c_str());
  }
}

void OutputFile::write(const void* data, std::size_t bytes) {
  if (bytes != 0 && std::fwrite(data, 1, bytes, stream_) != bytes) throw FileError(path_, system_reason());
}

void OutputFile::commit() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fclose(stream) != 0) {
    const std::string reason = system_reason();
    std::remove(temporary_.c_str());
    throw FileError(path_, reason);
  }
  rename_into_place(temporary_, path_);
}

OutputStream::OutputStream(std::string path) : path_(std::move(path)), temporary_(temporary_for(path_)) {
  stream_.rdbuf()->pubsetbuf(buffer_.get(), BUFFER_BYTES);
  stream_.open(temporary_, std::ios::binary);
  if (!stream_) throw FileError(path_, system_reason());
}

OutputStream::~OutputStream() {
  if (!committed_) {
    stream_.close();
    std::remove(temporary_.c_str());
  }
}

void OutputStream::commit() {
  stream_.close();
  if (!stream_) {
    const std::string reason = system_reason();
    std::remove(temporary_.c_str());
    committed_ = true;
    throw FileError(path_, reason);
  }
  committed_ = true;
  rename_into_place(temporary_, path_);
}

void write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  OutputFile file(path);
  file.write(bytes.data(), bytes.size());
  file.commit();
}

void write_text_file(const std::string& path, std::string_view text) {
  OutputFile file(path);
  file.write(text.data(), text.size());
  file.commit();
}

}  // namespace fileio
