// Numbers on the shared command line: the forms they take and their limits.
#include <gtest/gtest.h>

#include <ostream>

#include "command_line.h"

namespace {

// Runs a table of texts through core::parse_number, each with its own limit, expecting either the
// value or a UsageError; value is ignored when accepted is false.
struct NumberCase {
  const char* text;
  std::uint64_t max;
  bool accepted;
  std::uint64_t value;
};

// GoogleTest calls this to show a failing case as text and limit instead of raw bytes.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << c.text << "\" max " << c.max; }

class ParseNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumber, TakesTheFormsAndKeepsTheLimit) {
  const NumberCase& c = GetParam();
  if (c.accepted) {
    EXPECT_EQ(core::parse_number(c.text, "--x", c.max), c.value);
  } else {
    EXPECT_THROW(core::parse_number(c.text, "--x", c.max), core::UsageError);
  }
}

// The limit is inclusive: 100 passes and 101 fails. 18446744073709551616 is 2^64, one more than 64
// bits hold, so it must be caught as overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumber,
    testing::Values(NumberCase{"10", 100, true, 10}, NumberCase{"0x10", 100, true, 16},
                    NumberCase{"10h", 100, true, 16}, NumberCase{"100", 100, true, 100},
                    NumberCase{"101", 100, false, 0}, NumberCase{"18446744073709551616", ~0ull, false, 0},
                    // A single digit above a small limit.
                    NumberCase{"9", 8, false, 0}, NumberCase{"8", 8, true, 8}, NumberCase{"0xF", 8, false, 0},
                    NumberCase{"", 8, false, 0}, NumberCase{"1x", 8, false, 0}),
    [](const testing::TestParamInfo<NumberCase>& param) { return "case" + std::to_string(param.index); });

}  // namespace
