/*
 * Pins down the exact text of the number formatting and the pass or fail decisions on limits.
 * NumberText is the free format, FormatNumber lays a number out by a numeric code, and FormatEng
 * adds a scaled prefix and a unit on top of such a layout. LowerLimit and UpperLimit give the band
 * around a nominal, and CheckLimits judges a measurement against it. The tests are tables run
 * through small expect helpers; spaces count, because padding and the place for the sign are part
 * of the result.
 */
#include "core/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The smallest positive single, far below the lowest prefix and still not zero.
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();
constexpr float kLargest = std::numeric_limits<float>::max();

// Texts compared as UTF-8 so a mismatch prints readably.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Two bytes in UTF-8, matching what s() makes of the one-character micro sign in a QString.
const std::string kMicro = "\u00B5";

// ---- Number-to-text rule --------------------------------------------------------------------------

TEST(NumberText, FollowsTheRuleInSinglePrecision)
{
    struct Case
    {
        float value;
        const char *text;
    };
    // The first character is the place of the sign: a space, or a minus for negative values. A
    // zero before the decimal point is dropped, and negative zero loses its sign. Up to seven
    // digits are shown; larger numbers, and small ones such as 0.00001, change to an exponent of
    // at least two digits.
    const Case cases[] = {
        {6, " 6"},
        {0.5f, " .5"},
        {-0.35f, "-.35"},
        {0.001f, " .001"},
        {50000000, " 5E+07"},
        {2e-9f, " 2E-09"},
        {0, " 0"},
        {-0.0f, " 0"},
        {100, " 100"},
        {-12.5f, "-12.5"},
        {0.1f, " .1"},
        {1.0f / 3, " .3333333"},
        {123.456f, " 123.456"},
        {9999999, " 9999999"},          // seven integer digits still fit
        {12345678, " 1.234568E+07"},    // eight do not
        {9999999.5f, " 1E+07"},         // rounds up into an eighth digit
        {0.0001f, " .0001"},            // the single lies a hair below 0.0001, the text does not
        {0.00012f, " .00012"},
        {0.00001f, " 1E-05"},
        {-1.5e-7f, "-1.5E-07"},
        {1e38f, " 1E+38"},
        {kDenormal, " 1.401298E-45"},
        {kInf, " INF"},
        {-kInf, "-INF"},
        {kNaN, " NaN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(NumberText(c.value)), c.text) << "value " << c.value;
}

TEST(NumberText, DoublePrecisionKeepsFifteenDigits)
{
    struct Case
    {
        double value;
        const char *text;
    };
    // With fifteen digits the change to an exponent comes later: 50000000 stays plain here but is
    // 5E+07 in single precision. 123456789012345 just fits, while 1e15 has sixteen digits and does
    // not.
    const Case cases[] = {
        {0.1, " .1"},
        {-0.35, "-.35"},
        {50000000, " 50000000"},
        {2e-9, " 2E-09"},
        {1.0 / 3, " .333333333333333"},
        {123456789012345, " 123456789012345"},
        {1e15, " 1E+15"},
        {1e300, " 1E+300"},
        {0.0001, " .0001"},
        {4.9e-324, " 4.94065645841247E-324"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(NumberTextDouble(c.value)), c.text) << "value " << c.value;
}

// ---- FormatNumber -------------------------------------------------------------------------------

struct NumberCase
{
    float value;
    // The layout code. Below 100 the whole part is the width before the decimal point, sign
    // included, and the first decimal is the number of decimals: 5.2 gives 5 + 1 + 2 = 8
    // characters. From 100 up the last two digits are the number of significant digits. A negative
    // code truncates instead of rounding, and 0 means free format.
    float intFrac;
    std::string text;
};

void expectNumbers(const std::vector<NumberCase> &cases)
{
    for (const NumberCase &c : cases)
        EXPECT_EQ(s(FormatNumber(c.value, c.intFrac)), c.text) << "value " << c.value << " code " << c.intFrac;
}

TEST(FormatNumber, FixedWidthAndFreeFormat)
{
    // A width that is too small never cuts digits: 12345 with code 2 comes out with six
    // characters, one of them for the sign.
    expectNumbers({
        {3.14159f, 5.2f, "    3.14"},
        {-3.14159f, 5.2f, "   -3.14"},
        {0.25f, 4.2f, "   0.25"},
        {0, 4.2f, "   0.00"},
        {0.25f, 0, " 0.25"},
        {-0.25f, 0, "-0.25"},
        {12.5f, 0, " 12.5"},
        {5e7f, 0, " 5E+07"},
        {0.00001f, 0, " 1E-05"},
        {123456, 11, "     123456"},
        {-123456, 11, "    -123456"},
        {7, 1, " 7"},                   // no room for the sign: the field widens
        {12345, 2, " 12345"},
        {-12345, 2, "-12345"},
    });
}

TEST(FormatNumber, RoundsHalfUpOnTheShownValueOrTruncates)
{
    // Halves go away from zero: 1.25 becomes 1.3, where printf would give 1.2 because it rounds an
    // exact tie to the even digit. Truncation keeps the digits as shown, so 0.995 with -3.2 stays
    // 0.99.
    expectNumbers({
        {2.675f, 4.2f, "   2.68"},      // the single is below 2.675, the text is not
        {2.675f, -4.2f, "   2.67"},
        {-2.675f, 4.2f, "  -2.68"},     // half up on the magnitude
        {-2.675f, -4.2f, "  -2.67"},
        {1.005f, 4.2f, "   1.01"},
        {1.25f, 4.1f, "   1.3"},
        {-1.25f, 4.1f, "  -1.3"},
        {1.29f, -4.1f, "   1.2"},
        {0.05f, 4.1f, "   0.1"},
        {-0.04f, 4.1f, "  -0.0"},       // a negative value keeps its sign
        {0.995f, 3.2f, "  1.00"},
        {-0.995f, 3.2f, " -1.00"},
        {0.995f, -3.2f, "  0.99"},
        {3, 4.3f, "   3.000"},
    });
}

TEST(FormatNumber, WidensWhenRoundingAddsAnIntegerDigit)
{
    // Code 4.1 has room for a sign and three digits. 999.96 rounds to 1000.0 and needs one
    // character more, so the text grows from 6 to 7. Truncated, or at 999.94, it stays at 999.9
    // and keeps its width.
    expectNumbers({
        {999.96f, 4.1f, " 1000.0"},
        {-999.96f, 4.1f, "-1000.0"},
        {999.94f, 4.1f, " 999.9"},
        {999.96f, -4.1f, " 999.9"},
        {9999.5f, 4, " 10000"},
        {99.996f, 3.2f, " 100.00"},
    });
}

TEST(FormatNumber, SignificantDigits)
{
    // The decimals follow the size of the value: with three digits, 456.7 gets none, 45.67 gets
    // one and 9.996 would get two. Rounding carries 9.996 to 10.0, which uses up a digit and
    // leaves one decimal. Below 1 the zero before the point counts as a digit, so 0.0456 shows as
    // 0.05.
    expectNumbers({
        {456.7f, 103, "  457"},
        {45.67f, 103, " 45.7"},
        {9.996f, 103, " 10.0"},
        {0.0456f, 103, " 0.05"},
        {1.5f, 1004, "         1.500"},
        {-45.67f, 103, "-45.7"},
        {45.67f, -103, " 45.6"},
        {9.996f, -103, " 9.99"},        // truncation never carries
        {9.995f, 103, " 10.0"},         // carries on the shown value, as the rounding itself does
        {99.96f, 103, "  100"},         // carry leaves no decimals: the extra space comes back
        {0.996f, 103, " 1.00"},
        {12345, 103, "  12345"},
        {456.7f, 503, "     457"},      // the hundreds widen the field
        {0.0456f, 503, "    0.05"},
    });
}

TEST(FormatNumber, OneSignificantDigitIsRefused)
{
    // The refusal comes back as the text itself, in place of a number. The code is shown without
    // its sign, so -101 reports 101 as well.
    expectNumbers({
        {7, 101, "Error: IntFrac= 101 "},
        {7, -101, "Error: IntFrac= 101 "},
        {7, 1001, "Error: IntFrac= 1001 "},
    });
}

TEST(FormatNumber, ValuesAtTheEdgesOfSinglePrecision)
{
    const std::string tenTo38 = "1" + std::string(38, '0');
    // The largest single, about 3.4028235E+38, has 39 digits before the point. The first seven are
    // kept and the other 32 are zeros.
    const std::string largest = "3402823" + std::string(32, '0');
    // Negative zero prints without a sign, while a tiny negative value that rounds to zero keeps
    // its minus.
    expectNumbers({
        {-0.0f, 4.1f, "   0.0"},
        {kDenormal, 4.1f, "   0.0"},
        {-kDenormal, 4.1f, "  -0.0"},
        {kDenormal, 103, " 0.00"},
        {kDenormal, 0, " 1.401298E-45"},
        {1e38f, 4.1f, " " + tenTo38 + ".0"},
        {-1e38f, -4.1f, "-" + tenTo38 + ".0"},
        {kLargest, 11, " " + largest},
        {kLargest, 1004, std::string(10, ' ') + largest},  // digits above the 7th are zeros, not noise
        {1e20f, 5.3f, " 100000000000000000000.000"},
        {kInf, 4.1f, "   INF"},
        {-kInf, 5.2f, "    -INF"},
        {kNaN, 4.1f, "   NaN"},
        {kInf, 103, "  INF"},
        {kInf, 2, " INF"},
        {kNaN, 0, " NaN"},
        {-kInf, 0, "-INF"},
        {1.5f, kNaN, " 1.5"},            // a code that is no number: free format
        {1.5f, kInf, " 1.5"},
    });
}

TEST(FormatNumber, InfinityAndNaNFillTheFieldANumberWouldHave)
{
    for (float code : {4.1f, -4.1f, 5.2f, 11.0f, 103.0f, -1004.0f}) {
        // The width of an ordinary 1 is the measure, so a column stays aligned when a measurement
        // is no number.
        const qsizetype width = FormatNumber(1, code).size();
        for (float bad : {kInf, -kInf, kNaN})
            EXPECT_EQ(FormatNumber(bad, code).size(), width) << bad << " code " << code;
    }
}

TEST(FormatNumber, HugeCodesStayBounded)
{
    // Taken literally, these codes would ask for enormous fields. The width has to be limited
    // before it is used, and the text must still not be empty.
    for (float code : {1e30f, -1e30f, kLargest, 99999.0f}) {
        const QString text = FormatNumber(1.5f, code);
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_LE(text.size(), 300) << code;
    }
}

// ---- FormatEng ----------------------------------------------------------------------------------

struct EngCase
{
    float value;
    // A semicolon in front of the unit drops the leading padding; one behind it drops the space
    // that stands in for a missing prefix. So 5 with ";V;" gives "5.0 V". An empty unit hides the
    // prefix, but the value is scaled all the same: 2500 shows as 2.5.
    const char *unit;
    float intFrac;
    std::string text;
};

void expectEng(const std::vector<EngCase> &cases)
{
    for (const EngCase &c : cases)
        EXPECT_EQ(s(FormatEng(c.value, QString::fromUtf8(c.unit), c.intFrac)), c.text)
            << "value " << c.value << " unit '" << c.unit << "' code " << c.intFrac;
}

TEST(FormatEng, PrefixesAndUnitMarkers)
{
    // In the first case 0.0123 is multiplied by 1000, 12.3 is laid out in six characters, and a
    // space, the prefix and the unit follow. Without a prefix a space comes after the unit, which
    // keeps the length the same.
    expectEng({
        {0.0123f, "V", 4.1f, "  12.3 mV"},
        {1.5e-9f, "s", 4.2f, "   1.50 ns"},
        {2.2e-6f, "s", 4.2f, "   2.20 " + kMicro + "s"},
        {2.5e6f, "Hz", 4.1f, "   2.5 MHz"},
        {5, "V", 4.1f, "   5.0 V "},
        {5, "V;", 4.1f, "   5.0 V"},
        {5, ";V", 4.1f, "5.0 V "},
        {5, ";V;", 4.1f, "5.0 V"},
        {0.0123f, " V ", 4.1f, "  12.3 mV"},
        {0.0098f, "", 4.3f, "   9.800 "},
        {2500, "", 4.1f, "   2.5 "},
        {3.3e-12f, "F", 4.1f, "   3.3 pF"},
        {4.7e9f, "Hz", 4.1f, "   4.7 GHz"},
        {1.2e13f, "Hz", 4.1f, "  12.0 THz"},
        {-0.0123f, "V", 4.1f, " -12.3 mV"},
        {0.0123f, "V", 103, " 12.3 mV"},
    });
}

TEST(FormatEng, ThePrefixOfAValueIsTheOneFormatEngShowsItWith)
{
    const struct
    {
        double value;
        // Value times factor is the number shown: 0.0042202 * 1e3 = 4.2202 with the prefix m. For
        // large values the factor is below 1.
        double factor;
        const char *prefix;
    } cases[] = {
        {0.0042202, 1e3, "m"}, {-0.0042202, 1e3, "m"}, {2.2e-6, 1e6, "\u00B5"}, {1.0085, 1.0, ""},
        {0.0, 1.0, ""},         {2.5e6, 1e-6, "M"},       {999.0, 1.0, ""},
    };
    for (const auto &c : cases) {
        const EngPrefix prefix = EngPrefixOf(c.value);
        EXPECT_EQ(prefix.factor, c.factor) << c.value;
        EXPECT_EQ(prefix.prefix, QString::fromUtf8(c.prefix)) << c.value;
        // Values shown without a prefix have nothing to look for in the text.
        if (!prefix.prefix.isEmpty()) {
            EXPECT_TRUE(FormatEng(static_cast<float>(c.value), QStringLiteral("V"), 4.1f).contains(prefix.prefix + "V"));
        }
    }
}

TEST(FormatEng, MicroSignIsOneCharacter)
{
    const QString text = FormatEng(2.2e-6f, QStringLiteral("s"), 4.2f);
    // Seven characters for the number, a space, the micro sign and the s make 10, which puts the
    // micro sign at index 8.
    EXPECT_EQ(text.size(), 10);
    // The Latin-1 check below casts because char may be signed, and 0xB5 would then not compare
    // equal as an int.
    EXPECT_EQ(text.at(8), QChar(0x00B5));
    EXPECT_EQ(text.toLatin1().at(8), static_cast<char>(0xB5));
}

TEST(FormatEng, ThresholdsAreSinglePrecision)
{
    // The single 1e-9f lies slightly below the double 1e-9. Compared with double thresholds it
    // would fall into the pico range and miss the expected 1.0 ns.
    expectEng({
        {1e-9f, "s", 4.1f, "   1.0 ns"},
        {1e-6f, "s", 4.1f, "   1.0 " + kMicro + "s"},
        {1e-3f, "V", 4.1f, "   1.0 mV"},
        {1, "V", 4.1f, "   1.0 V "},
        {1e3f, "Hz", 4.1f, "   1.0 kHz"},
        {1e12f, "Hz", 4.1f, "   1.0 THz"},
    });
}

TEST(FormatEng, CarriesIntoTheNextPrefixOnlyWhenRounding)
{
    // 999.7 Hz moves on to 1.0 kHz although 999.7 would fit with one decimal, while 999.4 Hz
    // stays. The carry works from the smaller prefixes too: 0.9996 V is 999.6 mV and shows as 1.0
    // V. A truncating code does not carry.
    expectEng({
        {999.7f, "Hz", 4.1f, "   1.0 kHz"},
        {999.4f, "Hz", 4.1f, " 999.4 Hz "},
        {999.7f, "Hz", -4.1f, " 999.7 Hz "},
        {0.9996f, "V", 4.1f, "   1.0 V "},
        {-999.7e-6f, "s", 4.1f, "  -1.0 ms"},
        {999.7e12f, "Hz", 4.1f, " 999.7 THz"},  // no prefix above T
        {999.7f, "", 4.1f, "   1.0 "},           // scaled all the same, prefix hidden
    });
}

TEST(FormatEng, BadValuesGiveReadableText)
{
    // Zero, infinity and NaN get no prefix. The smallest single is not zero, so it takes the
    // lowest prefix, pico, and shows as 0.0. Above tera the number itself grows: 1e20 Hz is
    // 100000000.0 THz.
    expectEng({
        {0, "V", 4.1f, "   0.0 V "},
        {-0.0f, "V", 4.1f, "   0.0 V "},
        {kDenormal, "V", 4.1f, "   0.0 pV"},
        {1e20f, "Hz", 4.1f, " 100000000.0 THz"},
        {kInf, "V", 4.1f, "   INF V "},
        {-kInf, "V;", 4.1f, "  -INF V"},
        {kNaN, "s", 4.2f, "    NaN s "},
        {kNaN, "", 4.1f, "   NaN "},
        {kInf, ";V", 0, "INF V "},
    });
    for (float huge : {1e38f, kLargest, -kLargest}) {
        const QString text = FormatEng(huge, QStringLiteral("V"), 4.1f);
        EXPECT_TRUE(text.endsWith(QStringLiteral(".0 TV"))) << s(text);
    }
}

// ---- Limits -------------------------------------------------------------------------------------

TEST(Limits, PercentFollowsTheSignOfTheNominalAndAbsoluteIsPlain)
{
    struct Case
    {
        float nominal;
        // A positive tolerance is a percentage of the nominal, a negative one an absolute
        // distance: 5 on a nominal of 10 and -0.5 both give 9.5 to 10.5. A percentage of a zero
        // nominal leaves no band at all.
        float tol;
        float lower;
        float upper;
    };
    // For a negative nominal the lower limit is the one further from zero, so 5 percent of -10
    // gives -10.5 to -9.5.
    const Case cases[] = {
        {10, 5, 9.5f, 10.5f},
        {-10, 5, -10.5f, -9.5f},
        {10, -0.5f, 9.5f, 10.5f},
        {-10, -0.5f, -10.5f, -9.5f},
        {10, 0, 10, 10},
        {0, 5, 0, 0},
        {100, 30, 70, 130},
        {-100, 30, -130, -70},
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(LowerLimit(c.nominal, c.tol), c.lower) << c.nominal << " " << c.tol;
        EXPECT_FLOAT_EQ(UpperLimit(c.nominal, c.tol), c.upper) << c.nominal << " " << c.tol;
    }
}

struct CheckCase
{
    float nominal;
    float tol;
    // 0 checks both sides, a negative mode the lower limit and a positive mode the upper limit.
    // With a tolerance of 0 the one-sided modes compare with the nominal itself, and in the
    // opposite direction.
    int mode;
    float measured;
    const char *text;
    int status;
};

void expectChecks(const std::vector<CheckCase> &cases)
{
    for (const CheckCase &c : cases) {
        // Starts at a value that no case expects, so a path that leaves status unset is noticed.
        int status = 99;
        EXPECT_EQ(s(CheckLimits(c.nominal, c.tol, c.mode, c.measured, status)), c.text)
            << c.nominal << " " << c.tol << " mode " << c.mode << " measured " << c.measured;
        EXPECT_EQ(status, c.status)
            << c.nominal << " " << c.tol << " mode " << c.mode << " measured " << c.measured;
    }
}

TEST(CheckLimits, TwoSidedWithGuardBand)
{
    // The guard band is the inner 70 percent of the tolerance. For 10 with -0.1 it runs from 9.93
    // to 10.07: 10.05 is a plain pass, 10.08 passes with the mark, and 10.2 fails. A two-sided
    // check without a tolerance is a parameter error whatever was measured, and its status is
    // still 0.
    expectChecks({
        {10, -0.1f, 0, 10.05f, " PASS", 0},
        {10, -0.1f, 0, 10.08f, ">PASS", 0},
        {10, -0.1f, 0, 10.2f, " FAIL", -1},
        {10, -0.1f, 0, 9.92f, ">PASS", 0},
        {10, -0.1f, 0, 9.8f, " FAIL", -1},
        {10, -0.1f, 0, 10.1f, ">PASS", 0},  // 10 + 0.1 in single is 10.1: the limit itself passes
        {10, 0, 0, 10, "Parameter Error", 0},
        {10, 0, 0, 55, "Parameter Error", 0},
        {-10, 5, 0, -10.2f, " PASS", 0},
        {-10, 5, 0, -10.4f, ">PASS", 0},
        {-10, 5, 0, -9.6f, ">PASS", 0},
        {-10, 5, 0, -10.6f, " FAIL", -1},
        {10, 5, 0, kNaN, " FAIL", -1},
    });
}

TEST(CheckLimits, GuardBandAndLimitsAreInclusive)
{
    struct Case
    {
        float nominal;
        float tol;
        float guardTol; // 0.7 of tol
    };
    const Case cases[] = {
        {10, 10, 7},
        {-10, 10, 7},
        {10, -0.5f, -0.35f},
        {-10, -0.5f, -0.35f},
        {0.25f, 10, 7},
    };
    // Directions for nextafter, which steps to the neighbouring single and so tests each edge at
    // the finest possible distance.
    const float up = kInf;
    const float down = -kInf;
    for (const Case &c : cases) {
        // Computed with the limit functions rather than written as literals, so the edge values
        // carry the same single-precision rounding as the limits and can be tested for equality.
        const float guardLow = LowerLimit(c.nominal, c.guardTol);
        const float guardHigh = UpperLimit(c.nominal, c.guardTol);
        const float low = LowerLimit(c.nominal, c.tol);
        const float high = UpperLimit(c.nominal, c.tol);
        // The guard band must lie strictly inside the limits; otherwise one step outside it could
        // already be a failure and the marked passes below would mean nothing.
        ASSERT_LT(low, guardLow);
        ASSERT_LT(guardHigh, high);
        expectChecks({
            {c.nominal, c.tol, 0, guardLow, " PASS", 0},
            {c.nominal, c.tol, 0, guardHigh, " PASS", 0},
            {c.nominal, c.tol, 0, std::nextafter(guardLow, down), ">PASS", 0},
            {c.nominal, c.tol, 0, std::nextafter(guardHigh, up), ">PASS", 0},
            {c.nominal, c.tol, 0, low, ">PASS", 0},
            {c.nominal, c.tol, 0, high, ">PASS", 0},
            {c.nominal, c.tol, 0, std::nextafter(low, down), " FAIL", -1},
            {c.nominal, c.tol, 0, std::nextafter(high, up), " FAIL", -1},
        });
    }
}

TEST(CheckLimits, OneSided)
{
    // Without a tolerance, mode 1 asks for at least the nominal, so 3 passes against 2 and 1
    // fails. With a tolerance it sets a ceiling instead: 100 with 30 percent passes 0 and fails
    // 130.1. Mode -1 is the mirror image, with the floor at 70. The marked pass does not occur in
    // these modes.
    expectChecks({
        // Upper mode, no tolerance: a count that must reach a minimum.
        {2, 0, 1, 2, " PASS", 0},
        {2, 0, 1, 3, " PASS", 0},
        {2, 0, 1, 1, " FAIL", -1},
        {-2, 0, 1, -2.5f, " FAIL", -1},
        // Lower mode, no tolerance: the value must not exceed the nominal.
        {2, 0, -1, 2, " PASS", 0},
        {2, 0, -1, 1, " PASS", 0},
        {2, 0, -1, 3, " FAIL", -1},
        // Lower mode with tolerance: only the lower limit counts, and there is no guard band.
        {100, 30, -1, 70, " PASS", 0},
        {100, 30, -1, 72, " PASS", 0},
        {100, 30, -1, 1000, " PASS", 0},
        {100, 30, -1, 69.9f, " FAIL", -1},
        {-100, 30, -1, -130, " PASS", 0},
        {-100, 30, -1, -70, " PASS", 0},
        {-100, 30, -1, -130.1f, " FAIL", -1},
        {5, -0.5f, -1, 4.5f, " PASS", 0},
        {5, -0.5f, -1, 4.4f, " FAIL", -1},
        {100, 30, -7, 69.9f, " FAIL", -1},  // any negative mode
        // Upper mode with tolerance: only the upper limit counts.
        {100, 30, 1, 130, " PASS", 0},
        {100, 30, 1, 0, " PASS", 0},
        {100, 30, 1, 130.1f, " FAIL", -1},
        {-100, 30, 1, -70, " PASS", 0},
        {-100, 30, 1, -69.9f, " FAIL", -1},
        {-100, 30, 1, -1000, " PASS", 0},
        {5, -0.5f, 3, 5.5f, " PASS", 0},
        {5, -0.5f, 3, 5.6f, " FAIL", -1},
        // A measurement that is no number never passes.
        {2, 0, 1, kNaN, " FAIL", -1},
        {2, 0, -1, kNaN, " FAIL", -1},
        {100, 30, -1, kNaN, " FAIL", -1},
        {100, 30, 1, kNaN, " FAIL", -1},
    });
}

} // namespace
