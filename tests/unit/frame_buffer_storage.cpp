// The intro's two buffers for tests that draw without running the program:
// before every test they point at storage of the test binary (a program run
// points them into its machine's memory, which is gone when the run ends).
#include <gtest/gtest.h>

#include <cstdint>

#include "intro/frame_buffers.h"

namespace {

alignas(16) std::uint8_t frame_storage[intro::SCREEN_PIXELS];
alignas(16) std::uint8_t layer_storage[intro::BLOB_LAYER_BYTES];

class PointAtStorage : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    intro::frame_buffer = frame_storage;
    intro::blob_layer = layer_storage;
  }
};

const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new PointAtStorage);
  return true;
}();

}  // namespace
