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

// Where something is in the song, as a tracker shows it (channels and
// instruments from 1); -1 where it does not apply.
struct Place {
  int order = -1;
  int pattern = -1;
  int row = -1;
  int channel = -1;
  int instrument = -1;

  // "pattern 3 row 12 channel 4", --info's words.
  std::string precise() const {
    std::string out;
    auto part = [&](const char* name, int v) {
      if (v < 0) return;
      if (!out.empty()) out.append(" ");
      out.append(name).append(" ").append(std::to_string(v));
    };
    part("pattern", pattern);
    part("row", row);
    part("channel", channel);
    if (out.empty()) part("instrument", instrument);  // a place in no pattern: an instrument's own
    return out;
  }
  // "order 5 (pattern 3), row 12, channel 4, instrument 2", a musician's.
  std::string plain() const {
    std::string out;
    auto part = [&](const char* name, int v) {
      if (v < 0) return;
      if (!out.empty()) out.append(", ");
      out.append(name).append(" ").append(std::to_string(v));
    };
    part("order", order);
    if (order >= 0 && pattern >= 0) {
      out.append(" (pattern ").append(std::to_string(pattern)).append(")");
    } else {
      part("pattern", pattern);
    }
    part("row", row);
    part("channel", channel);
    part("instrument", instrument);
    return out;
  }
};

// An instrument as a tracker lists it: its number and its name.
inline std::string instrument_label(std::size_t number, const std::string& name) {
  const std::size_t end = name.find_last_not_of(' ');
  return "instrument " + std::to_string(number) + (end == std::string::npos ? "" : " \"" + name.substr(0, end + 1) + "\"");
}

// A warning in a musician's words: what will sound different, and what to
// change in the song so that it does not. Empty `sounds`: nothing sounds
// different (the precise note is for --info only).
struct Plain {
  std::string sounds;
  std::string change;
};

// Warnings collected while reading or converting. `items` hold the precise
// wording (--info's); `plain` those of them that change what is heard, in
// a musician's words, which the tools print. Problems are what refuses the
// module: thrown at once as ConvertError, or, with collect_problems,
// gathered while the rest is read and converted as far as it can be (for a
// report of everything that is wrong).
struct Warnings {
  std::vector<std::string> items;
  std::vector<std::string> plain;
  std::vector<std::string> problems;
  bool collect_problems = false;
  void add(std::string text, const Plain& words = {}) {
    items.push_back(std::move(text));
    if (!words.sounds.empty()) plain.push_back(words.sounds + ". " + words.change);
  }
  void problem(std::string text) {
    if (!collect_problems) throw ConvertError(text);
    problems.push_back(std::move(text));
  }
};

// Repeated warnings are reported once, with a count and the first place.
class WarningTally {
 public:
  void add(const std::string& kind, const Place& where, const Plain& words = {}) {
    auto [it, inserted] = entries_.try_emplace(kind);
    if (inserted) {
      it->second.first = where;
      it->second.words = words;
      order_.push_back(kind);
    }
    ++it->second.count;
  }
  void flush(Warnings& warnings) const {
    for (const std::string& kind : order_) {
      const Entry& e = entries_.at(kind);
      warnings.items.push_back(precise(kind, e));
      if (e.words.sounds.empty()) continue;
      const std::string more = e.count == 1 ? "" : ", and " + std::to_string(e.count - 1) + " more";
      warnings.plain.push_back(e.words.sounds + ", at " + e.first.plain() + more + ". " + e.words.change);
    }
  }
  // As problems: gathered in the same way as repeated warnings.
  void flush_problems(Warnings& warnings) const {
    for (const std::string& kind : order_) warnings.problem(precise(kind, entries_.at(kind)));
  }

  // A problem at a place: thrown at once, or tallied with its kind.
  void problem(Warnings& warnings, const std::string& kind, const Place& where) {
    if (!warnings.collect_problems) throw ConvertError(where.precise() + ": " + kind);
    add(kind, where);
  }

 private:
  struct Entry {
    unsigned count = 0;
    Place first;
    Plain words;
  };
  static std::string precise(const std::string& kind, const Entry& e) {
    return kind + " (" + std::to_string(e.count) + (e.count == 1 ? " time, at " : " times, first at ") +
           e.first.precise() + ")";
  }
  std::map<std::string, Entry> entries_;
  std::vector<std::string> order_;
};

}  // namespace s3m
