// Little-endian byte access with bounds checks that name what was being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace s3m {

// Reads from a byte span; every read past the end throws ConvertError with
// the caller's description of the part being read.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  void require(std::size_t offset, std::size_t count, const std::string& what) const {
    if (offset > bytes_.size() || count > bytes_.size() - offset) {
      throw ConvertError(what + ": needs bytes " + std::to_string(offset) + ".." +
                         std::to_string(std::uint64_t{offset} + count) + " but the file has only " +
                         std::to_string(bytes_.size()) + " bytes (truncated?)");
    }
  }
  std::uint8_t u8(std::size_t offset, const std::string& what) const {
    require(offset, 1, what);
    return bytes_[offset];
  }
  std::uint16_t u16(std::size_t offset, const std::string& what) const {
    require(offset, 2, what);
    return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  std::uint32_t u32(std::size_t offset, const std::string& what) const {
    require(offset, 4, what);
    return static_cast<std::uint32_t>(bytes_[offset]) |
           (static_cast<std::uint32_t>(bytes_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes_[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes_[offset + 3]) << 24);
  }
  std::span<const std::uint8_t> span(std::size_t offset, std::size_t count,
                                     const std::string& what) const {
    require(offset, count, what);
    return bytes_.subspan(offset, count);
  }
  // Text field filled with zeros (or spaces); stops at the first zero byte.
  std::string text(std::size_t offset, std::size_t count, const std::string& what) const {
    std::string out;
    for (std::uint8_t c : span(offset, count, what)) {
      if (c == 0) break;
      out.push_back(static_cast<char>(c));
    }
    return out;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Appends little-endian values to a growing byte vector.
class ByteWriter {
 public:
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  void u8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void append(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  // Zero-filled text field of exactly count bytes (longer text is cut).
  void text(const std::string& s, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) u8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
  }
  void pad_to(std::size_t alignment) {
    while (bytes_.size() % alignment != 0) u8(0);
  }
  void patch_u16(std::size_t offset, unsigned v) {
    bytes_[offset] = static_cast<std::uint8_t>(v & 0xFF);
    bytes_[offset + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
  void patch_u32(std::size_t offset, std::uint32_t v) {
    patch_u16(offset, v & 0xFFFF);
    patch_u16(offset + 2, v >> 16);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace s3m
