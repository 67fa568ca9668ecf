// A one-line report put together without a library: text and decimal
// numbers into a fixed buffer, cut at its end.
#pragma once

#include <cstdint>

namespace intro {

class Message {
 public:
  Message& text(const char* s) {
    while (*s != '\0') put(*s++);
    return *this;
  }
  Message& text(const char* s, std::uint32_t count) {
    for (std::uint32_t k = 0; k < count; ++k) put(s[k]);
    return *this;
  }
  Message& decimal(std::uint32_t value) {
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) put(digits[--count]);
    return *this;
  }
  const char* c_str() {
    buffer_[length_] = '\0';
    return buffer_;
  }

 private:
  void put(char c) {
    if (length_ < CAPACITY) buffer_[length_++] = c;
  }
  static constexpr int CAPACITY = 239;
  char buffer_[CAPACITY + 1];
  int length_ = 0;
};

}  // namespace intro
