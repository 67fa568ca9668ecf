// Tests of telling a song's format from its bytes, and of the refusals of
// the formats we do not take.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "s3m_fixture.h"
#include "s3m_write.h"
#include "song_read.h"

namespace s3m {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The text must fit: offset plus its length may not exceed size, since memcpy does not check. The
// other bytes stay zero, so the signature is the one thing detection can go by.
Bytes with_at(std::size_t size, std::size_t offset, std::string_view text) {
  Bytes b(size, 0);
  std::memcpy(b.data() + offset, text.data(), text.size());
  return b;
}

// Gives "" when the file is read without a refusal. Another exception type is not caught and fails
// the test.
std::string refusal(const Bytes& file) {
  try {
    Warnings w;
    read_song(file, w);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "";
}

TEST(SongRead, RefusesWhatItDoesNotTakeNamingTheFormatAndWhatToDo) {
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  // The RIFF cases leave the size field at 4 to 7 zero, as detection does not look at it. The 669
  // case passes on its zeros: 2000 bytes is over the 497 needed, and both counts are 0. The empty
  // file must get past the size limit and reach detection to earn its message.
  const std::vector<Case> cases = {
      {"IT", with_at(2000, 0, "IMPM"), "an IT module: save it as XM or S3M in your tracker"},
      {"MTM", with_at(2000, 0, "MTM\x10"), "an MTM module: save it as MOD, XM or S3M"},
      {"STM", with_at(2000, 20, "!Scream!"), "an STM module (the older Scream format): save it as S3M"},
      {"MED", with_at(2000, 0, "MMD1"), "a MED module: save it as MOD, XM or S3M"},
      {"DSM in RIFF", [] { Bytes b = with_at(2000, 0, "RIFF"); std::memcpy(&b[8], "DSMF", 4); return b; }(),
       "a DSM module"},
      {"WAV", [] { Bytes b = with_at(2000, 0, "RIFF"); std::memcpy(&b[8], "WAVE", 4); return b; }(),
       "a WAV audio file, not a tracker module"},
      {"zip", with_at(2000, 0, "PK\x03\x04"), "a zip archive: unpack the song from it first"},
      {"669", with_at(2000, 0, "if"), "a 669 module"},
      {"text starting as 669", Bytes(2000, 'i'), "not a song this converter knows"},
      {"empty file", Bytes{}, "not a song this converter knows"},
      {"random bytes", Bytes(3000, 0x55), "not a song this converter knows"},
  };
  for (const Case& c : cases) {
    // rfind from position 0 can match just at the start, so each message is a required beginning:
    // "a 669 module" accepts the advice that follows it.
    EXPECT_EQ(refusal(c.file).rfind(c.message, 0), 0u) << c.name << ": " << refusal(c.file);
  }
}

TEST(SongRead, TellsEachFormatBySignature) {
  struct Case {
    const char* name;
    Bytes file;
    SongFormat format;
  };
  // Detection alone runs here, so a bare signature among zeros is enough, with no readable song
  // behind it. The channel numbers are tried at their edges: 32 is taken, 33 and 0 are not, and
  // the zeros around those must not pass as a MOD layout either.
  const std::vector<Case> cases = {
      {"S3M", write_s3m(fixture::small_module()), SongFormat::s3m},
      {"XM", with_at(2000, 0, "Extended Module: "), SongFormat::xm},
      {"IT", with_at(2000, 0, "IMPM"), SongFormat::it},
      {"M.K.", with_at(2000, 1080, "M.K."), SongFormat::mod},
      {"FLT8", with_at(2000, 1080, "FLT8"), SongFormat::mod},
      {"6CHN", with_at(2000, 1080, "6CHN"), SongFormat::mod},
      {"16CH", with_at(2000, 1080, "16CH"), SongFormat::mod},
      {"32CN", with_at(2000, 1080, "32CN"), SongFormat::mod},
      {"33CH is none", with_at(2000, 1080, "33CH"), SongFormat::unknown},
      {"0CHN is none", with_at(2000, 1080, "0CHN"), SongFormat::unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_song_format(c.file).format, c.format) << c.name;
  EXPECT_EQ(format_label(with_at(2000, 1080, "FLT8")), "MOD (FLT8, 8 channels)");
  EXPECT_EQ(format_label(write_s3m(fixture::small_module())), "S3M");
}

}  // namespace
}  // namespace s3m
