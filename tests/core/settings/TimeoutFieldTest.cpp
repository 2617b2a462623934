/*
 * Runs tables of texts through TimeoutField::toSeconds(), which gives a rounded 16-bit number or
 * nothing, and checks the text that is stored for a number. The three suites share one
 * parameterised test and differ only in their rows: whole numbers, fractions, and texts that must
 * be refused.
 */
#include "core/settings/TimeoutField.h"

#include <gtest/gtest.h>

namespace {

struct Conversion {
    const char *text;
    std::optional<qint16> seconds;
};

// GoogleTest finds this by its name in the namespace of Conversion and shows the text in failure
// messages; otherwise it would print the raw bytes of the struct.
void PrintTo(const Conversion &conversion, std::ostream *out)
{
    *out << '"' << conversion.text << '"';
}

class TimeoutFieldConversion : public ::testing::TestWithParam<Conversion>
{
};

} // namespace

TEST_P(TimeoutFieldConversion, GivesTheRoundedNumberOrNothing)
{
    EXPECT_EQ(TimeoutField::toSeconds(QString::fromUtf8(GetParam().text)), GetParam().seconds);
}

// Blanks around the number, a plus sign and leading zeros are accepted. The row padded with zeros
// still means 32767, so the length of the text cannot decide whether it fits.
INSTANTIATE_TEST_SUITE_P(WholeNumbers, TimeoutFieldConversion,
                         ::testing::Values(Conversion{"30", 30}, Conversion{"05", 5}, Conversion{"-1", -1},
                                           Conversion{"0", 0}, Conversion{"-0", 0}, Conversion{"+8", 8},
                                           Conversion{" 7 ", 7}, Conversion{"\t12\n", 12},
                                           Conversion{"0000000000032767", 32767}, Conversion{"32767", 32767},
                                           Conversion{"-32768", -32768}));

// A tie goes to the even neighbour, 2.5 to 2 and 3.5 to 4. The longest row lies just above a tie
// and gives 3, though a double would hold exactly 2.5 for it. The range applies after rounding:
// -32768.5 becomes -32768 and fits.
INSTANTIATE_TEST_SUITE_P(FractionsRoundHalfToEven, TimeoutFieldConversion,
                         ::testing::Values(Conversion{"2.5", 2}, Conversion{"3.5", 4}, Conversion{"0.5", 0},
                                           Conversion{"1.5", 2}, Conversion{"-2.5", -2}, Conversion{"-3.5", -4},
                                           Conversion{"2.49", 2}, Conversion{"2.51", 3},
                                           Conversion{"2.500000000000000000001", 3}, Conversion{"2.50000", 2},
                                           Conversion{".5", 0}, Conversion{"-.5", 0}, Conversion{".6", 1},
                                           Conversion{"5.", 5}, Conversion{"32767.4", 32767},
                                           Conversion{"-32768.5", -32768}));

// 32767.5 is a tie that goes to 32768 and -32768.51 goes to -32769, so both end one past the
// range. Exponents, hexadecimal and a decimal comma are refused as well.
INSTANTIATE_TEST_SUITE_P(CannotBeConverted, TimeoutFieldConversion,
                         ::testing::Values(Conversion{"", std::nullopt}, Conversion{"  ", std::nullopt},
                                           Conversion{"ab", std::nullopt}, Conversion{"1a", std::nullopt},
                                           Conversion{"1 2", std::nullopt}, Conversion{"-", std::nullopt},
                                           Conversion{".", std::nullopt}, Conversion{"+-1", std::nullopt},
                                           Conversion{"- 1", std::nullopt}, Conversion{"1.2.3", std::nullopt},
                                           Conversion{"1e2", std::nullopt}, Conversion{"0x10", std::nullopt},
                                           Conversion{"1,5", std::nullopt}, Conversion{"\xd9\xa3", std::nullopt},
                                           Conversion{"32768", std::nullopt}, Conversion{"-32769", std::nullopt},
                                           Conversion{"32767.5", std::nullopt}, Conversion{"-32768.51", std::nullopt},
                                           Conversion{"99999999999999999999999", std::nullopt}));

TEST(TimeoutField, StoredTextIsPlainDecimal)
{
    EXPECT_EQ(TimeoutField::storedText(5), "5");
    EXPECT_EQ(TimeoutField::storedText(0), "0");
    EXPECT_EQ(TimeoutField::storedText(-1), "-1");
    EXPECT_EQ(TimeoutField::storedText(-32768), "-32768");
    EXPECT_EQ(TimeoutField::storedText(*TimeoutField::toSeconds(" 05")), "5");
}
