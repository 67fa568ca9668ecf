// A bounded queue from one producer to one worker thread, which also carries
// the worker's failure back to the producer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace video {

template <typename Item>
class WorkQueue {
 public:
  // Starts a thread that hands every item to `work` in order.
  WorkQueue(std::size_t capacity, std::function<void(Item&)> work)
      : capacity_(capacity), work_(std::move(work)), thread_([this] { run(); }) {}
  ~WorkQueue() { close(); }
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Waits while the queue is full; rethrows the worker's failure.
  void push(Item item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || items_.size() < capacity_; });
    if (failure_) std::rethrow_exception(failure_);
    items_.push_back(std::move(item));
    changed_.notify_all();
  }

  // Lets the worker finish what is queued and waits for it; rethrows its failure.
  void finish() {
    close();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void close() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void run() {
    for (;;) {
      std::optional<Item> item;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closing_ || !items_.empty(); });
        if (items_.empty()) return;
        item.emplace(std::move(items_.front()));
        items_.pop_front();
      }
      changed_.notify_all();
      try {
        work_(*item);
      } catch (...) {
        std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
        items_.clear();
        changed_.notify_all();
        return;
      }
    }
  }

  const std::size_t capacity_;
  std::function<void(Item&)> work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  bool closing_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace video
