// Results of the runtime check programs, printed with DOS function 40h.
#include "report.h"

#include "platform/dos/dos_runtime.h"

namespace check {

namespace {
int failure_count = 0;
constexpr char DIGITS[] = "0123456789ABCDEF";
}  // namespace

void Text::put(char c) {
  // Counts the terminator too, so the buffer holds at most 239 characters and stays a valid
  // string; whatever comes after that is dropped.
  if (length_ + 1 < sizeof buffer_) {
    buffer_[length_++] = c;
    buffer_[length_] = '\0';
  }
}

Text& Text::operator<<(const char* text) {
  while (*text != '\0') put(*text++);
  return *this;
}

Text& Text::hex(std::uint32_t value, int digits) {
  // Goes from the highest digit to the lowest. Fewer digits cut off the upper part: 12345678h with
  // 4 digits prints 5678.
  for (int k = digits - 1; k >= 0; --k) put(DIGITS[(value >> (4 * k)) & 0xF]);
  return *this;
}

Text& Text::dec(std::uint32_t value) {
  char reversed[12];
  int count = 0;
  // Runs at least once so that 0 prints as "0". The digits come out lowest first; the largest
  // value has ten, which fit in the array.
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) put(reversed[--count]);
  return *this;
}

void line(const Text& text) {
  dos::print(text.c_str());
  dos::print("\r\n");
}

bool expect(const char* name, bool passed, const Text& detail) {
  Text out;
  if (passed) {
    out << "ok " << name;
  } else {
    ++failure_count;
    out << "FAIL " << name << ": " << detail.c_str();
  }
  line(out);
  return passed;
}

void skip(const char* name, const Text& reason) {
  Text out;
  out << "skip " << name << ": " << reason.c_str();
  line(out);
}

int failures() { return failure_count; }

SystemInfo system_info() {
  SystemInfo info;
  asm volatile("int $0xE3"
               : "=a"(info.version), "=b"(info.heap_base), "=c"(info.heap_limit), "=S"(info.free_slots),
                 "=D"(info.page_tables), "=d"(info.flags)
               : "a"(0)
               : "memory");
  // Only the low 16 bits count as the version, so the upper half of EAX is cleared before callers
  // compare it.
  info.version &= 0xFFFF;
  return info;
}

}  // namespace check
