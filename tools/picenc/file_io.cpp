/*
 * Reads a file into memory in one go and writes one by way of a temporary neighbour.
 * write_file_atomically only supplies the writing step; replace_file runs it, cleans up after a
 * failure and does the rename.
 */
#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "picture_error.h"

namespace picture {

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PictureError("cannot open " + path + ": " + std::strerror(errno));
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PictureError("cannot read " + path);
  return bytes;
}

void replace_file(const std::string& path, const std::function<void(const std::string&)>& write) {
  const std::string tmp = path + ".tmp";
  try {
    write(tmp);
  } catch (...) {
    std::remove(tmp.c_str());
    throw;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved before std::remove, which may set errno itself.
    const std::string reason = std::strerror(errno);
    std::remove(tmp.c_str());
    throw PictureError("cannot rename " + tmp + " to " + path + ": " + reason);
  }
}

void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  replace_file(path, [&](const std::string& tmp) {
    std::ofstream out(tmp, std::ios::binary);
    if (!out) throw PictureError("cannot create " + tmp + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only now; the stream is tested
    // afterwards, and before the rename.
    out.close();
    if (!out) throw PictureError("cannot write " + tmp);
  });
}

}  // namespace picture
