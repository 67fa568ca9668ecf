// Errors and warnings shared by the S3M reader, the converter and the tools.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace s3m {

// A refusal: the input cannot be carried faithfully. The message names the
// offending part (header, instrument n, pattern n row r channel c, ...).
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Warnings collected while reading or converting; the tool prints them.
struct Warnings {
  std::vector<std::string> items;
  void add(std::string text) { items.push_back(std::move(text)); }
};

// Repeated warnings are reported once, with a count and the first place.
class WarningTally {
 public:
  void add(const std::string& kind, const std::string& where) {
    auto [it, inserted] = entries_.try_emplace(kind);
    if (inserted) {
      it->second.first = where;
      order_.push_back(kind);
    }
    ++it->second.count;
  }
  void flush(Warnings& warnings) const {
    for (const std::string& kind : order_) {
      const Entry& e = entries_.at(kind);
      warnings.add(kind + " (" + std::to_string(e.count) + (e.count == 1 ? " time, at " : " times, first at ") +
                   e.first + ")");
    }
  }

 private:
  struct Entry {
    unsigned count = 0;
    std::string first;
  };
  std::map<std::string, Entry> entries_;
  std::vector<std::string> order_;
};

}  // namespace s3m
