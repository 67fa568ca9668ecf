// The intro's buffers for tests that draw without running the program:
// before every test they point at storage of the test binary (a program run
// points them into its machine's memory, which is gone when the run ends).
#include <gtest/gtest.h>

#include <cstdint>

#include "intro/frame_buffers.h"
#include "intro/picture_copies.h"

namespace {

alignas(16) std::uint8_t frame_storage[intro::SCREEN_PIXELS];
alignas(16) std::uint8_t layer_storage[intro::BLOB_LAYER_BYTES];
alignas(16) std::uint8_t copy_storage[intro::PICTURE_COPY_BYTES];
alignas(16) std::uint8_t mask_storage[intro::COLOUR_0_MASK_BYTES];
alignas(16) std::uint8_t letter_storage[intro::LETTER_IMAGES_BYTES];

class PointAtStorage : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    intro::frame_buffer = frame_storage;
    intro::blob_layer = layer_storage;
    intro::picture_copy = copy_storage;
    intro::colour_0_mask = mask_storage;
    intro::letter_images = letter_storage;
    // A test may have used the layer as a layer: the copies are made anew.
    intro::forget_picture_copies();
  }
};

const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new PointAtStorage);
  return true;
}();

}  // namespace
