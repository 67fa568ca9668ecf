// The page's song conversion and label: the converter's words as s3mconv
// gives them, and the song's title and play time, on small modules converted
// as the page converts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_file.h"
#include "mod_fixture.h"
#include "s3m_fixture.h"
#include "s3m_write.h"
#include "song_conversion.h"
#include "song_label.h"

namespace {

using s3m::Module;
using s3m::fixture::two_patterns;

web::SongConversion convert(const Module& m) { return web::convert_song(s3m::write_s3m(m)); }

// The label of a song converted as the page converts it: its title, and its
// play time as every tool measures it (the rules: song_length_test).
TEST(SongLabel, TitleAndPlayTimeOfTheConvertedSong) {
  const web::SongConversion converted = convert(two_patterns({{0, 9, 0, 'C', 0x10}}));
  ASSERT_TRUE(converted.converted);
  const web::SongLabel label = web::song_label(converted.image);
  EXPECT_EQ(label.title, "fixture");
  EXPECT_NEAR(label.seconds, (10 + 54) * 3 * 2.5 / 130, 1e-9);
}

TEST(SongConversion, GivesTheConvertersWordsAndAnImageThatPassesTheChecks) {
  // Converted with a warning (an effect the player cannot carry).
  const web::SongConversion warned = convert(two_patterns({{0, 2, 0, 'M', 0x10}}));
  ASSERT_TRUE(warned.converted);
  ASSERT_EQ(warned.messages.size(), 1u);
  EXPECT_EQ(warned.messages[0].rfind("warning: effect M", 0), 0u) << warned.messages[0];
  EXPECT_NO_THROW(core::check_module_image(warned.image, "image"));

  // Refused: the refusal alone, no image.
  std::vector<std::uint8_t> not_s3m(400, 0x55);
  const web::SongConversion refused = web::convert_song(not_s3m);
  EXPECT_FALSE(refused.converted);
  EXPECT_TRUE(refused.image.empty());
  ASSERT_EQ(refused.messages.size(), 1u);
  EXPECT_EQ(refused.messages[0].rfind("not a song this converter knows", 0), 0u) << refused.messages[0];
}

TEST(SongConversion, TakesAModAsItTakesAnS3m) {
  s3m::mod_fixture::Song song;
  song.entries = {{0, 0, 0, 428, 1, 0xF, 0x03}, {0, 1, 1, 856, 2, 0, 0}};
  const web::SongConversion mod = web::convert_song(s3m::mod_fixture::write(song));
  ASSERT_TRUE(mod.converted) << (mod.messages.empty() ? "" : mod.messages[0]);
  EXPECT_TRUE(mod.messages.empty());
  EXPECT_NO_THROW(core::check_module_image(mod.image, "image"));

  // Another tracker's format: its refusal, naming it.
  std::vector<std::uint8_t> it(2000, 0);
  it[0] = 'I', it[1] = 'M', it[2] = 'P', it[3] = 'M';
  const web::SongConversion refused = web::convert_song(it);
  EXPECT_FALSE(refused.converted);
  EXPECT_EQ(refused.messages, std::vector<std::string>{"an IT module: save it as XM or S3M in your tracker"});
}

}  // namespace
