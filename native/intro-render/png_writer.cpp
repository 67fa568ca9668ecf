/*
 * Hands copied frames to a pool of threads through a bounded queue. write() adds a job, work()
 * takes and encodes it, and finish(), discard() and the destructor all end in stop(), which joins
 * the threads; nothing may be queued after that, as no thread is left to take it. One mutex guards
 * the shared state and one condition variable announces its changes. The first exception on a
 * thread is kept and rethrown to the caller by write() or finish().
 */
#include "png_writer.h"

#include "tools/fileio/files.h"
#include "tools/fileio/png.h"

namespace render {

namespace {
constexpr std::size_t QUEUED_FRAMES = 64;  // about 4 MB
constexpr int FAST_COMPRESSION = 1;        // zlib's fastest: most of a frame is long runs
}  // namespace

PngWriter::PngWriter(unsigned threads) {
  // At least one thread is started, or a full queue would block write() forever.
  for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { work(); });
}

PngWriter::~PngWriter() { stop(); }

void PngWriter::write(std::string path, const core::Frame& frame) {
  // The copy is made before locking, so it does not hold up the workers.
  Job job{std::move(path), std::vector<std::uint8_t>(frame.pixels, frame.pixels + core::SCREEN_PIXELS),
          core::palette_rgb(*frame.palette)};
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return failure_ || jobs_.size() < QUEUED_FRAMES; });
  if (failure_) std::rethrow_exception(failure_);
  jobs_.push_back(std::move(job));
  // Workers and callers wait on the same variable for different conditions, so waking just one
  // could wake the wrong one.
  changed_.notify_all();
}

void PngWriter::finish() {
  {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: a job already taken counts in busy_ until its file is done.
    changed_.wait(lock, [&] { return failure_ || (jobs_.empty() && busy_ == 0); });
  }
  stop();
  if (failure_) std::rethrow_exception(failure_);
}

void PngWriter::discard() {
  {
    std::lock_guard lock(mutex_);
    discarding_ = true;
  }
  stop();
  // The threads are joined by now, so a file that was in progress when discarding_ was set is also
  // in the list.
  for (const std::string& path : written_) fileio::remove_output(path);
  written_.clear();
}

void PngWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) {
    // joinable() lets the destructor call stop() again after finish() or discard().
    if (t.joinable()) t.join();
  }
}

void PngWriter::work() {
  for (;;) {
    Job job;
    bool skip;  // after a failure the rest is not written
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return closing_ || !jobs_.empty(); });
      // Leaves only when the queue is empty, so jobs queued before closing are still taken.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
      skip = failure_ != nullptr || discarding_;
    }
    changed_.notify_all();
    std::exception_ptr failure;
    try {
      if (!skip) {
        fileio::write_indexed_png(job.path, core::SCREEN_WIDTH, core::SCREEN_HEIGHT, job.indices, job.palette,
                                  {FAST_COMPRESSION});
      }
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    --busy_;
    if (failure && !failure_) failure_ = failure;
    if (!skip && !failure) written_.push_back(std::move(job.path));
    changed_.notify_all();
  }
}

}  // namespace render
