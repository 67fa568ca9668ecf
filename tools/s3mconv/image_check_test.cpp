// Whatever the converter writes passes the check that intro-render --module and
// module-render run before play: over our S3M files, the converter's fixture
// with every single-byte corruption of it, and the fuzz corpus of the reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert.h"
#include "module_file.h"
#include "s3m_fixture.h"
#include "s3m_read.h"
#include "s3m_write.h"
#include "tools/fileio/files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts `file`; a refusal is fine, an image that fails the check is not.
// Returns whether it converted.
bool converts_to_a_checked_image(const Bytes& file, const std::string& name) {
  s3m::ConvertedModule converted;
  try {
    s3m::Warnings warnings;
    converted = s3m::convert_module(s3m::read_s3m(file, warnings), warnings);
  } catch (const s3m::ConvertError&) {
    return false;
  }
  EXPECT_NO_THROW(core::check_module_image(converted.image, name));
  return true;
}

TEST(S3mconvOutput, PassesTheCheckBeforePlay) {
  const std::filesystem::path root = KESTO_SOURCE_DIR;
  for (const char* file : {"assets/src/song.s3m", "tests/effects/effects.s3m"}) {
    EXPECT_TRUE(converts_to_a_checked_image(fileio::read_file(root / file), file)) << file;
  }
  int corpus_files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root / "tests/fuzz/corpus/s3m_convert")) {
    converts_to_a_checked_image(fileio::read_file(entry.path()), entry.path());
    ++corpus_files;
  }
  EXPECT_GT(corpus_files, 0) << "the fuzz corpus of the S3M reader is missing";

  s3m::Module repeats = s3m::fixture::small_module();
  repeats.orders = {0, s3m::ORDER_SKIP, 0, s3m::ORDER_END};
  for (const s3m::Module& module : {s3m::fixture::small_module(), repeats}) {
    const Bytes good = s3m::write_s3m(module);
    ASSERT_TRUE(converts_to_a_checked_image(good, "fixture"));
    int converted = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
      for (const int value : {0x00, 0x01, 0x7F, 0xFE, 0xFF}) {
        Bytes bytes = good;
        bytes[at] = static_cast<std::uint8_t>(value);
        converted += converts_to_a_checked_image(bytes, "fixture byte " + std::to_string(at) + " = " +
                                                            std::to_string(value));
      }
    }
    EXPECT_GT(converted, 0);
  }
}

}  // namespace
