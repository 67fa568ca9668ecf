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
// Problems are what refuses the module: thrown at once as ConvertError, or,
// with collect_problems, gathered while the rest is read and converted as
// far as it can be (for a report of everything that is wrong).
struct Warnings {
  std::vector<std::string> items;
  std::vector<std::string> problems;
  bool collect_problems = false;
  void add(std::string text) { items.push_back(std::move(text)); }
  void problem(std::string text) {
    if (!collect_problems) throw ConvertError(text);
    problems.push_back(std::move(text));
  }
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
    for (const std::string& line : lines()) warnings.add(line);
  }
  // As problems: gathered in the same way as repeated warnings.
  void flush_problems(Warnings& warnings) const {
    for (const std::string& line : lines()) warnings.problem(line);
  }

  // A problem at a place: thrown at once, or tallied with its kind.
  void problem(Warnings& warnings, const std::string& kind, const std::string& where) {
    if (!warnings.collect_problems) throw ConvertError(where + ": " + kind);
    add(kind, where);
  }

 private:
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const std::string& kind : order_) {
      const Entry& e = entries_.at(kind);
      out.push_back(kind + " (" + std::to_string(e.count) + (e.count == 1 ? " time, at " : " times, first at ") +
                    e.first + ")");
    }
    return out;
  }
  struct Entry {
    unsigned count = 0;
    std::string first;
  };
  std::map<std::string, Entry> entries_;
  std::vector<std::string> order_;
};

}  // namespace s3m
