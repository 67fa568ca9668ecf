/*
 * Picks which presented frames become PNG files and counts them. present() hands the chosen ones
 * to the writer, then reports to the observer; finish() or discard() settles the files at the end.
 */
#include "frame_capture.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace render {

std::string frame_file_name(std::uint32_t tick) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05X.png", tick);
  return name;
}

FrameCapture::FrameCapture(const Options& options, Observer observer)
    : options_(options), observer_(std::move(observer)) {
  // Half the hardware threads, at least one: 8 give 4, and an unknown count, reported as 0, gives
  // 1.
  if (options_.frames != FrameSelection::none) writer_.emplace(std::max(1u, std::thread::hardware_concurrency() / 2));
}

void FrameCapture::finish() {
  if (writer_) writer_->finish();
}

void FrameCapture::discard() {
  if (writer_) writer_->discard();
}

void FrameCapture::present(const core::Frame& frame) {
  ++shown_;
  bool write = false;
  if (options_.frames == FrameSelection::all) {
    write = true;
  } else if (options_.frames == FrameSelection::at_ticks) {
    // Needs ascending ticks. With 10h, 12h and 20h requested, a frame at 13h uses up the first two
    // and is written once.
    while (next_request_ < options_.frame_ticks.size() && options_.frame_ticks[next_request_] <= frame.tick) {
      ++next_request_;
      write = true;
    }
  }
  if (write) {
    writer_->write(*options_.out_dir + "/" + frame_file_name(frame.tick), frame);
    ++written_;
  }
  if (observer_) observer_(frame.tick, shown_, written_);
}

std::vector<std::uint32_t> FrameCapture::ticks_not_reached() const {
  if (options_.frames != FrameSelection::at_ticks) return {};
  return {options_.frame_ticks.begin() + static_cast<std::ptrdiff_t>(next_request_), options_.frame_ticks.end()};
}

}  // namespace render
