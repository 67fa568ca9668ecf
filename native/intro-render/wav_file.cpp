#include "wav_file.h"

#include <stdexcept>

#include "tools/fileio/files.h"

namespace render {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put_tag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

void write_wav(const std::string& path, const std::vector<std::int16_t>& samples) {
  constexpr std::uint16_t bits = 16, block_align = WAV_CHANNELS * bits / 8;
  const std::uint64_t data_bytes = std::uint64_t{samples.size()} * 2;
  if (data_bytes > 0xFFFFFFFFu - 36) throw std::runtime_error("cannot write " + path + ": too long for a WAV file");
  std::vector<std::uint8_t> header;
  put_tag(header, "RIFF");
  put32(header, static_cast<std::uint32_t>(36 + data_bytes));
  put_tag(header, "WAVE");
  put_tag(header, "fmt ");
  put32(header, 16);
  put16(header, 1);  // PCM
  put16(header, WAV_CHANNELS);
  put32(header, WAV_SAMPLE_RATE);
  put32(header, WAV_SAMPLE_RATE * block_align);
  put16(header, block_align);
  put16(header, bits);
  put_tag(header, "data");
  put32(header, static_cast<std::uint32_t>(data_bytes));

  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(data_bytes));
  for (std::int16_t s : samples) put16(data, static_cast<std::uint16_t>(s));  // little-endian on every host

  fileio::OutputFile file(path);
  file.write(header.data(), header.size());
  file.write(data.data(), data.size());
  file.commit();
}

}  // namespace render
