// Line-oriented results of the runtime check programs, printed through DOS:
// "ok NAME", "FAIL NAME: detail" or "skip NAME: reason", one line per check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace check {

// A fixed-size text builder (no heap, no formatting library).
class Text {
 public:
  Text& operator<<(const char* text);
  Text& hex(std::uint32_t value, int digits = 8);
  Text& dec(std::uint32_t value);
  const char* c_str() const { return buffer_; }

 private:
  void put(char c);
  char buffer_[240] = {};
  std::size_t length_ = 0;
};

// Prints the text and CR LF.
void line(const Text& text);

// Prints "ok NAME" when `passed`, else "FAIL NAME: detail". Returns `passed`.
bool expect(const char* name, bool passed, const Text& detail);

// Prints "skip NAME: reason" for a check the machine's state leaves nothing
// to test with (not a failure).
void skip(const char* name, const Text& reason);

// Counts the FAIL lines printed so far.
int failures();

// What the runtime's INT E3h reports.
struct SystemInfo {
  std::uint32_t version, heap_base, heap_limit, free_slots, page_tables, flags;
};
SystemInfo system_info();

}  // namespace check
