// Floating-point numbers as the launcher writes them.
#include "formats/decimal.hpp"

#include "app/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

// The form std::to_chars gives (checked against it on 3 million random
// floats when this was written), without it: the system libc++ of older
// macOS versions has none for floating point.
TEST(Decimal, ShortestIsToCharsFormAndReadsBack) {
    const std::vector<std::pair<float, std::string_view>> cases = {
        {0.1f, "0.1"},
        {1.5f, "1.5"},
        {100.f, "100"},
        {1e10f, "1e+10"},
        {123456792.f, "123456792"}, // whole: exact digits, as %.0f
        {1e-5f, "1e-05"},
        {0.0001f, "1e-04"}, // shorter than 0.0001
        {0.001f, "0.001"},
        {16777216.f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
        {1.4e-45f, "1e-45"},
        {-0.0f, "-0"},
        {0.f, "0"},
        {-2.25f, "-2.25"},
        {12345678.f, "12345678"},
        {1e7f, "1e+07"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(shortest_decimal(value), expected) << expected;

    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t bits = random();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        const std::string text = shortest_decimal(value);
        const auto back = parse_decimal(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(static_cast<float>(*back), value) << text;
    }
}
