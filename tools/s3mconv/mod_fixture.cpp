/*
 * Builds a MOD file's bytes from a Song. Header and stored patterns share one zeroed buffer filled
 * by offset, so whatever the song leaves out stays zero. Sample data is appended last, in the
 * order of the records, because its size is not part of that buffer.
 */
#include "mod_fixture.h"

#include "mod_layout.h"

namespace s3m::mod_fixture {
namespace {

// An empty signature picks the 15-record layout, which shifts every offset after the records.
unsigned record_count(const Song& song) { return song.signature.empty() ? 15 : 31; }

void be16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

}  // namespace

std::size_t cell_offset(const Song& song, unsigned pattern, unsigned row, unsigned channel) {
  // `pattern` counts stored patterns, so each half of an FLT8 pair has its own number.
  return mod::patterns_at(record_count(song)) + ((pattern * 64 + row) * song.channels + channel) * 4;
}

std::vector<std::uint8_t> write(const Song& song) {
  const unsigned records = record_count(song);
  std::vector<std::uint8_t> b(mod::patterns_at(records) + song.patterns * 64 * song.channels * 4, 0);
  const std::string title = "mod fixture";
  std::copy(title.begin(), title.end(), b.begin());
  for (unsigned i = 0; i < song.samples.size() && i < records; ++i) {
    const Sample& s = song.samples[i];
    const std::size_t at = mod::SAMPLES + i * mod::SAMPLE_SIZE;
    b[at] = static_cast<std::uint8_t>('a' + i);
    be16(b, at + mod::SAM_LENGTH, s.length_words);
    b[at + mod::SAM_FINETUNE] = s.finetune;
    b[at + mod::SAM_VOLUME] = s.volume;
    be16(b, at + mod::SAM_LOOP_START, s.loop_start_words);
    be16(b, at + mod::SAM_LOOP_LENGTH, s.loop_length_words);
  }
  b[mod::song_length_at(records)] = static_cast<std::uint8_t>(song.orders.size());
  b[mod::song_length_at(records) + 1] = 127;
  std::copy(song.orders.begin(), song.orders.end(), b.begin() + mod::orders_at(records));
  if (!song.signature.empty()) std::copy(song.signature.begin(), song.signature.end(), b.begin() + mod::signature_at());
  for (const Entry& e : song.entries) {
    const std::size_t at = cell_offset(song, e.pattern, e.row, e.channel);
    // The sample number is split, its low nibble going to the third byte: sample 1 at period 428
    // (1ACh) without effect gives 01 AC 10 00.
    b[at] = static_cast<std::uint8_t>((e.sample & 0xF0) | (e.period >> 8));
    b[at + 1] = static_cast<std::uint8_t>(e.period);
    b[at + 2] = static_cast<std::uint8_t>((e.sample & 0x0F) << 4 | e.effect);
    b[at + 3] = e.param;
  }
  for (const Sample& s : song.samples) {
    // Starts at F8h (-8), reaches 0 at the ninth byte and wraps after 256.
    for (unsigned k = 0; k < 2 * s.length_words; ++k) b.push_back(static_cast<std::uint8_t>(-8 + static_cast<int>(k)));
  }
  return b;
}

}  // namespace s3m::mod_fixture
