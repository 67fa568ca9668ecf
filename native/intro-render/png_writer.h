// PNG frames written on threads of their own while the emulation goes on:
// 8-bit palette images (the frame's indices and its 256 colours), at zlib's
// fastest level. Each file appears whole or not at all.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame.h"

namespace render {

class PngWriter {
 public:
  explicit PngWriter(unsigned threads);
  ~PngWriter();  // waits for what is queued
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Queues `frame` (copied) for `path`; waits while many are queued. Throws
  // the first failure of an earlier file.
  void write(std::string path, const core::Frame& frame);
  // Waits until every file is written; throws the first failure.
  void finish();
  // After a failed run: writes nothing more and removes every file written.
  void discard();

 private:
  struct Job {
    std::string path;
    std::vector<std::uint8_t> indices;
    core::PaletteRgb palette;
  };
  void work();
  void stop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  unsigned busy_ = 0;
  bool closing_ = false;
  bool discarding_ = false;
  std::vector<std::string> written_;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace render
