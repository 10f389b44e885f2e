// The progress step per list entry and the numbers of the descriptor.
#include <gtest/gtest.h>

#include "update/records.h"
#include "update/run.h"

namespace zarn {
namespace {

TEST(StepSize, RoundsHalfToEvenAsTheTableShows) {
  struct Case {
    std::int32_t total;
    std::int32_t step;
  };
  const Case cases[] = {{1, 100}, {2, 50}, {3, 34},  {4, 26},  {5, 20},   {8, 13},
                        {20, 6},  {25, 4}, {100, 2}, {200, 1}, {1000, 1}, {2147483647, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(ComputeStepSize(c.total), c.step);
  }
}

TEST(ParseNumber, AcceptsOnlySignAndDigitsInThe32BitRange) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"+7", true, 7},
      {"-5", true, -5},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"abc", false, 0},
      {"12abc", false, 0},
      {"1.5", false, 0},
      {"1,000", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {" 1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t value = 12345;
    EXPECT_EQ(ParseNumber(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace zarn
