/*
 * Reads whole files within a size limit and writes outputs so that a regular target changes only
 * by a final rename. output_target follows symbolic links and decides between a temporary file and
 * writing straight through, and the writers, checks and remove_output build on its answer.
 * OutputFile and OutputStream open in their constructors, take data, and must be ended by
 * commit(); destruction without it drops the temporary. Failures carry the reason from errno, so
 * that reason has to be taken before another call can change it.
 */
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

// Picks the largest unit that divides the size exactly, so the figure is never rounded: 64 << 20
// gives "64 MB", 1536 gives "1536 bytes".
std::string size_text(std::uint64_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

template <typename Container>
Container read_whole(const std::string& path, InputLimit limit) {
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw FileError(path, system_reason());
  struct stat info {};
  if (::fstat(::fileno(file.get()), &info) != 0) throw FileError(path, system_reason());
  // Opening a directory for reading can succeed, so it is refused here, in the system's own words.
  if (S_ISDIR(info.st_mode)) throw FileError(path, std::strerror(EISDIR));
  const auto too_large = [&] {
    return FileError(path, std::string("is larger than ") + size_text(limit.bytes) + ", the most " + limit.what +
                               " can be");
  };
  // Only a regular file has a size to rely on before reading; the check inside the loop covers
  // devices, FIFOs and a file that grows meanwhile. A file of exactly limit.bytes passes both.
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit.bytes) throw too_large();
  Container bytes;
  char block[65536];
  while (const std::size_t got = std::fread(block, 1, sizeof block, file.get())) {
    if (bytes.size() + got > limit.bytes) throw too_large();
    bytes.insert(bytes.end(), block, block + got);
  }
  // fread returns 0 at the end of the file and on an error alike; only the error flag tells a
  // complete file from a broken read.
  if (std::ferror(file.get())) throw FileError(path, system_reason());
  return bytes;
}

// A symbolic link's target, relative ones taken from the link's folder.
std::filesystem::path link_target(const std::filesystem::path& link) {
  const std::filesystem::path to = std::filesystem::read_symlink(link);
  return to.is_absolute() ? to : link.parent_path() / to;
}

// Renames the complete temporary file onto `target`; on failure it is
// removed and the error names `path`, the output as given.
void rename_into_place(const std::string& temporary, const std::string& target, const std::string& path) {
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    // Taken before std::remove, which may set errno itself.
    const std::string reason = system_reason();
    std::remove(temporary.c_str());
    throw FileError(path, reason);
  }
}

// Whether two outputs, existing or not, are one file.
bool same_output(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent() compares the files themselves, hard links included, but needs them to exist. For
  // outputs still to be created, the resolved paths are compared instead, so "out/a.wav" and
  // "out/../out/a.wav" match.
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  const auto where = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(output_target(path).path), error);
  };
  return where(a) == where(b);
}

}  // namespace

// Staying in the target's folder keeps the later rename within one file system. For "out/a.png" in
// process 123 the name is "out/a.png.tmp123"; a second writer on the same path in this process
// would get the same name.
std::string temporary_for(const std::string& path) { return path + ".tmp" + std::to_string(::getpid()); }

std::vector<std::uint8_t> read_file(const std::string& path, InputLimit limit) {
  return read_whole<std::vector<std::uint8_t>>(path, limit);
}

std::string read_text_file(const std::string& path, InputLimit limit) { return read_whole<std::string>(path, limit); }

// Uses lstat so that links are seen as links and followed one at a time, which also finds the name
// a dangling link points to. A missing folder gives ENOENT too and shows up later, when the file
// is opened.
OutputTarget output_target(const std::string& path) {
  std::filesystem::path at = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno == ENOENT) return {at.string(), false};  // a new file, or a link's missing target
      throw FileError(path, system_reason());
    }
    if (S_ISLNK(info.st_mode)) {
      // Forty links are followed; a further one is taken for a loop.
      if (links == 40) throw FileError(path, std::strerror(ELOOP));
      at = link_target(at);
      continue;
    }
    return {at.string(), !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)};
  }
}

void refuse_output_over_input(const std::string& input, const std::string& output) {
  std::error_code ec;
  // An output that does not exist yet makes equivalent() fail or return false, and so passes.
  if (std::filesystem::equivalent(input, output, ec) && !ec) {
    throw FileError(output, "is the input file as well; give another output");
  }
}

void refuse_shared_outputs(const std::vector<NamedOutput>& outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) {
      // An empty path stands for an output that was not asked for and clashes with nothing.
      if (!outputs[i].path.empty() && !outputs[k].path.empty() && same_output(outputs[k].path, outputs[i].path)) {
        throw FileError(outputs[i].path, "is given for both " + outputs[k].role + " and " + outputs[i].role +
                                             "; give each output a file of its own");
      }
    }
  }
}

std::string seekable_output(const std::string& path, const std::string& what) {
  const OutputTarget target = output_target(path);
  if (target.direct) throw FileError(path, "is not a regular file, which " + what + " needs");
  return target.path;
}

void check_writable(const std::string& path) {
  const OutputTarget target = output_target(path);
  if (target.direct) {
    // Opening a FIFO would be taken as a writer that came and went.
    if (::access(target.path.c_str(), W_OK) != 0) throw FileError(path, system_reason());
    return;
  }
  // Creates and removes the temporary file only, so an existing target keeps its content.
  OutputFile trial(path);  // removed unwritten
}

void remove_output(const std::string& path) {
  const OutputTarget target = output_target(path);
  if (!target.direct) std::remove(target.path.c_str());
}

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)),
      target_(output_target(path_)),
      temporary_(target_.direct ? target_.path : temporary_for(target_.path)) {
  // Held before the file is created, so a signal just after fopen already finds the path in its
  // slot.
  if (!target_.direct) held_.emplace(temporary_);
  stream_ = std::fopen(temporary_.c_str(), "wb");
  if (!stream_) throw FileError(path_, system_reason());
}

OutputFile::~OutputFile() {
  // stream_ is still set only when commit() was not called. What went to a device or FIFO cannot
  // be taken back.
  if (stream_) {
    std::fclose(stream_);
    if (!target_.direct) std::remove(temporary_.c_str());
  }
}

void OutputFile::write(const void* data, std::size_t bytes) {
  if (bytes != 0 && std::fwrite(data, 1, bytes, stream_) != bytes) throw FileError(path_, system_reason());
}

void OutputFile::commit() {
  std::FILE* stream = stream_;
  // Cleared first, so that the destructor neither closes the stream again nor removes the
  // temporary after a throw below.
  stream_ = nullptr;
  // A write that failed earlier in a flush the caller ignored (libpng's)
  // leaves only the stream's error flag.
  errno = 0;
  const bool failed_before = std::ferror(stream) != 0;
  if (std::fclose(stream) != 0 || failed_before) {
    const std::string reason = errno != 0 ? system_reason() : "a write failed";
    if (!target_.direct) std::remove(temporary_.c_str());
    throw FileError(path_, reason);
  }
  if (!target_.direct) rename_into_place(temporary_, target_.path, path_);
  held_.reset();
}

OutputStream::OutputStream(std::string path)
    : path_(std::move(path)),
      target_(output_target(path_)),
      temporary_(target_.direct ? target_.path : temporary_for(target_.path)) {
  if (!target_.direct) held_.emplace(temporary_);
  // The buffer has to be set before open() to take effect.
  stream_.rdbuf()->pubsetbuf(buffer_.get(), BUFFER_BYTES);
  stream_.open(temporary_, std::ios::binary);
  if (!stream_) throw FileError(path_, system_reason());
}

OutputStream::~OutputStream() {
  if (!committed_) {
    stream_.close();
    if (!target_.direct) std::remove(temporary_.c_str());
  }
}

void OutputStream::commit() {
  stream_.close();
  // Set before the check, as the failure path removes the temporary itself. The stream's state
  // keeps earlier failed writes, so they are caught here as well as a failed close.
  committed_ = true;
  if (!stream_) {
    const std::string reason = system_reason();
    if (!target_.direct) std::remove(temporary_.c_str());
    throw FileError(path_, reason);
  }
  if (!target_.direct) rename_into_place(temporary_, target_.path, path_);
  held_.reset();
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
