// Telling a MOD file from its signature, or a 15-sample one from its sizes.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "mod_layout.h"

namespace s3m::mod {
namespace {

// A file too short to hold the signature gives an empty view, which the callers take as no match.
// The view points into the caller's bytes and must not outlive them.
std::string_view signature_of(std::span<const std::uint8_t> file) {
  if (file.size() < signature_at() + SIGNATURE_SIZE) return {};
  return {reinterpret_cast<const char*>(file.data() + signature_at()), SIGNATURE_SIZE};
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// Reads a big-endian word: bytes 01 02 give 258. There is no bounds check, so the caller must know
// that at + 1 lies inside the file.
unsigned big_u16(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<unsigned>(file[at] << 8 | file[at + 1]);
}

// Text fields of a real header hold printable characters or zero padding.
bool plausible_text(std::span<const std::uint8_t> text) {
  return std::all_of(text.begin(), text.end(), [](std::uint8_t c) { return c == 0 || c >= 0x20; });
}

}  // namespace

unsigned channels_of_signature(std::span<const std::uint8_t> file) {
  const std::string_view sig = signature_of(file);
  if (sig.empty()) return 0;
  struct Fixed {
    std::string_view signature;
    unsigned channels;
  };
  static constexpr std::array FIXED = {
      Fixed{"M.K.", 4}, Fixed{"M!K!", 4}, Fixed{"M&K!", 4}, Fixed{"FLT4", 4}, Fixed{"N.T.", 4},
      Fixed{"FLT8", 8}, Fixed{"CD81", 8}, Fixed{"OKTA", 8}, Fixed{"OCTA", 8},
  };
  for (const Fixed& f : FIXED) {
    if (sig == f.signature) return f.channels;
  }
  // "nCHN" for 1..9 channels, "nnCH" and "nnCN" for 10..32.
  if (digit(sig[0]) && sig.substr(1) == "CHN" && sig[0] != '0') return static_cast<unsigned>(sig[0] - '0');
  if (digit(sig[0]) && digit(sig[1]) && (sig.substr(2) == "CH" || sig.substr(2) == "CN")) {
    // "16CH" gives 1 * 10 + 6 = 16. "00CH" and "33CH" fail the range test below and end as 0,
    // unknown.
    const unsigned n = static_cast<unsigned>((sig[0] - '0') * 10 + (sig[1] - '0'));
    if (n >= 1 && n <= 32) return n;
  }
  return 0;
}

bool paired_patterns(std::span<const std::uint8_t> file) { return signature_of(file) == "FLT8"; }

bool plausible_layout(std::span<const std::uint8_t> file, unsigned samples) {
  // Has to come first: the header reads below do not check the file size themselves.
  if (file.size() < patterns_at(samples)) return false;
  if (!plausible_text(file.subspan(TITLE, TITLE_SIZE))) return false;
  std::size_t sample_bytes = 0;
  for (unsigned i = 0; i < samples; ++i) {
    const std::size_t at = SAMPLES + i * SAMPLE_SIZE;
    if (!plausible_text(file.subspan(at, SAM_NAME_SIZE))) return false;
    if (file[at + SAM_FINETUNE] > 15 || file[at + SAM_VOLUME] > 64) return false;
    // The header counts sample length in 16-bit words, so a stored 1000h adds 8192 bytes.
    sample_bytes += 2u * big_u16(file, at + SAM_LENGTH);
  }
  const unsigned length = file[song_length_at(samples)];
  if (length < 1 || length > ORDER_COUNT) return false;
  const auto orders = file.subspan(orders_at(samples), ORDER_COUNT);
  // Takes in all ORDER_COUNT entries, not just the first length ones, so a pattern named only past
  // the song's end still counts as stored.
  const unsigned highest = *std::max_element(orders.begin(), orders.end());
  if (highest >= 64) return false;
  // The patterns must be all there; the samples may fall a little short,
  // as in many files passed around.
  const std::size_t patterns_end = patterns_at(samples) + (highest + 1u) * 64u * 4u * ROW_BYTES_PER_CHANNEL;
  if (patterns_end > file.size()) return false;
  constexpr std::size_t SLACK = 4096;
  // Adding SLACK on either side, instead of subtracting, keeps the unsigned sums from wrapping.
  // With 100000 bytes expected, files of 95904 to 104096 bytes pass.
  return patterns_end + sample_bytes + SLACK >= file.size() && patterns_end + sample_bytes <= file.size() + SLACK;
}

bool looks_like_soundtracker(std::span<const std::uint8_t> file) { return plausible_layout(file, 15); }

}  // namespace s3m::mod
