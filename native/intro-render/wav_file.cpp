/*
 * Streams 16-bit samples to a file behind a 44-byte header that is written twice. The constructor
 * writes it with zero sizes to reserve the space, add() appends samples and counts them, and
 * finish() goes back to write the real sizes before committing. Without finish() the file is never
 * committed.
 */
#include "wav_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <stdexcept>

namespace render {

namespace {

constexpr std::size_t HEADER_BYTES = 44;
// The RIFF size field counts the 36 header bytes after itself as well as the data, and the sum
// must fit in 32 bits.
constexpr std::uint64_t MAX_DATA_BYTES = 0xFFFFFFFFu - (HEADER_BYTES - 8);

// Writes the low byte first on any host and moves the caller's pointer on, so successive calls lay
// out the header in order.
void put16(std::uint8_t*& out, std::uint32_t v) {
  *out++ = static_cast<std::uint8_t>(v);
  *out++ = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t*& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put_tag(std::uint8_t*& out, const char* tag) {
  for (int i = 0; i < 4; ++i) *out++ = static_cast<std::uint8_t>(tag[i]);
}

}  // namespace

// The sizes in the header are written last.
WavWriter::WavWriter(const std::string& path, std::uint32_t sample_rate)
    : file_(fileio::seekable_output(path, "a WAV file")), sample_rate_(sample_rate) {
  write_header();  // sizes 0 until finish()
}

void WavWriter::write_header() {
  constexpr std::uint16_t bits = 16, block_align = WAV_CHANNELS * bits / 8;
  // The narrowing loses nothing, because add() keeps the total within MAX_DATA_BYTES. One second
  // of stereo at 44100 Hz is 88200 samples, so 176400 data bytes and a RIFF size of 176436.
  const auto data_bytes = static_cast<std::uint32_t>(samples_ * 2);
  std::array<std::uint8_t, HEADER_BYTES> header;
  std::uint8_t* out = header.data();
  put_tag(out, "RIFF");
  put32(out, static_cast<std::uint32_t>(HEADER_BYTES - 8 + data_bytes));
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, WAV_CHANNELS);
  put32(out, sample_rate_);
  put32(out, sample_rate_ * block_align);
  put16(out, block_align);
  put16(out, bits);
  put_tag(out, "data");
  put32(out, data_bytes);
  file_.write(header.data(), header.size());
}

void WavWriter::add(std::span<const std::int16_t> samples) {
  // Tested before anything is counted or written, so a refused block leaves the total as it was.
  if ((samples_ + samples.size()) * 2 > MAX_DATA_BYTES) {
    throw std::runtime_error("cannot write " + file_.path() + ": too long for a WAV file");
  }
  samples_ += samples.size();
  if constexpr (std::endian::native == std::endian::little) {
    file_.write(samples.data(), samples.size_bytes());
  } else {
    // A big-endian host has to swap the bytes, which is done in blocks through a fixed buffer.
    constexpr std::size_t CHUNK = 4096;
    std::array<std::uint8_t, 2 * CHUNK> bytes;
    for (std::size_t i = 0; i < samples.size(); i += CHUNK) {
      std::uint8_t* out = bytes.data();
      const std::size_t n = std::min(CHUNK, samples.size() - i);
      for (std::size_t k = 0; k < n; ++k) put16(out, static_cast<std::uint16_t>(samples[i + k]));
      file_.write(bytes.data(), 2 * n);
    }
  }
}

void WavWriter::finish() {
  // The second header has the same length as the first, so it overwrites that and leaves the
  // samples untouched.
  if (std::fseek(file_.stream(), 0, SEEK_SET) != 0) throw fileio::FileError(file_.path(), fileio::system_reason());
  write_header();
  file_.commit();
}

void write_wav(const std::string& path, const std::vector<std::int16_t>& samples) {
  WavWriter wav(path);
  wav.add(samples);
  wav.finish();
}

}  // namespace render
