/*
 * Checks the text and number conversions: float and integer formatting and parsing under a foreign
 * global locale, boolean and hexadecimal parsing with their odd inputs, truncation of floats to
 * int with boost's overflow exceptions, and making relative paths absolute against the program's
 * folder. Each test walks a table of inputs and expected results, and a failure names the input
 * that failed.
 */
#include "Tessarin/Core/Conversions.h"

#include <windows.h>

#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <string>

namespace {

// A global locale that writes 0,5 and groups thousands, installed for the
// test's duration: number texts must not follow it.
struct CommaDecimal : std::numpunct<char> {
    // Swaps '.' and ',' against the C locale, so any conversion that read the global locale would
    // write 0,5 or 1.234.567.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups digits in threes, repeated for every group.
    std::string do_grouping() const override { return "\3"; }
};

// Installs the comma locale for its own lifetime; a test declares one first so that every
// conversion in it runs under that locale.
class CommaLocale {
public:
    // std::locale::global returns the previous global locale, which is kept here; the new locale
    // owns the facet allocated with new.
    CommaLocale() : m_old(std::locale::global(std::locale(std::locale::classic(), new CommaDecimal))) {}
    ~CommaLocale() { std::locale::global(m_old); }

private:
    // The locale in force before construction, which the destructor puts back.
    std::locale m_old;
};

}  // namespace

// Six significant digits: 123456.7 rounds to 123457, 1000000 needs an exponent, and 0.0001 still
// fits without one while 0.00005 does not.
TEST(ConversionsTest, FloatToStringUsesSixSignificantDigitsInTheCLocale) {
    CommaLocale comma;
    const struct { float value; const char* text; } cases[] = {
        {0.5f, "0.5"},      {1.0f, "1"},           {0.8f, "0.8"},         {100.0f, "100"},
        {-0.25f, "-0.25"},  {0.3f, "0.3"},         {123456.7f, "123457"}, {1000000.0f, "1e+06"},
        {0.00005f, "5e-05"}, {0.0001f, "0.0001"},  {0.0f, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, FloatToString(c.value)) << c.value;
}

// Spaces around a number are ignored. A 'd' at the very end turns degrees into radians, so 90d
// gives pi/2. Text after a 'd' stops the reading and leaves the number in plain units, as 1d5 and
// 2dd show. Unreadable text gives 0.
TEST(ConversionsTest, StringToFloatReadsNumbersAndDegrees) {
    CommaLocale comma;
    const struct { const char* text; float value; } cases[] = {
        {"0.5", 0.5f},          {"1.5   ", 1.5f},        {"  2.25", 2.25f},
        {"90d", 1.5707964f},    {"180d", 3.1415927f},    {"45d", 0.78539819f},
        {"1d5", 1.0f},          {"2dd", 2.0f},           {"-1e2", -100.0f},
        {"", 0.0f},             {"d", 0.0f},             {"abc", 0.0f},
        // Beyond the float range: the largest float of that sign, not 0.
        {"1e40", std::numeric_limits<float>::max()},   {"-1e40", -std::numeric_limits<float>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, StringToFloat(c.text)) << '"' << c.text << '"';
}

// True comes only from the exact lower-case word or from text that starts with a nonzero integer:
// 1abc, 2 and -1 are true, TRUE and truex are false, and a number too large for an int still reads
// as true.
TEST(ConversionsTest, ParseBoolTable) {
    const struct { const char* text; bool value; } cases[] = {
        {"true", true}, {"false", false}, {"1", true},     {"0", false}, {"1abc", true},
        {" 0", false},  {"TRUE", false},  {"", false},     {"2", true},  {"truex", false},
        {"-1", true},   {"99999999999999999999", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, ParseBool(c.text)) << '"' << c.text << '"';
}

// Each character adds one digit to a 32-bit value, so only the last eight digits survive. In
// 0x000000FF the 'x' is shifted out, giving 255, while in 0xFF it stays as the digit 15 and gives
// 0xFFF. 123456789 loses its leading 1 the same way.
TEST(ConversionsTest, HexToUIntFollowsTheByteArithmetic) {
    const struct { const char* text; uint32_t value; } cases[] = {
        {"FF", 255},           {"ff", 255},            {"0x000000FF", 255},   {"0xFF", 4095},
        {"1G", 31},            {"", 0},                {"9", 9},              {":", 10},
        {"?", 15},             {"@", 15},              {"g", 15},
        // 'h' to 'l' land on ':' to '>' after the lower-case step: 10 to 14.
        {"h", 10},             {"i", 11},              {"j", 12},             {"k", 13},
        {"l", 14},             {"m", 15},
        // Bytes 0x80 to 0xAF wrap to large positive digits (15); 0xB0 and
        // above give negative digits whose sign fills every higher bit.
        {"\x80", 15},          {"\xAF", 15},           {"1\xB0", 0xFFFFFF90}, {"\xFF", 0xFFFFFFCF},
        {" ", 0xFFFFFFF0},     {"123456789", 0x23456789},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, HexToUInt(c.text)) << '"' << c.text << '"';
    // A null pointer gives 0.
    EXPECT_EQ(0u, HexToUInt(nullptr));
}

// UIntToHex8 writes 0x and eight upper-case digits. The round trip works because HexToUInt shifts
// the 0x prefix out of its 32 bits.
TEST(ConversionsTest, UIntToHex8RoundTrips) {
    EXPECT_EQ("0x12345678", UIntToHex8(305419896));
    EXPECT_EQ("0x00000000", UIntToHex8(0));
    EXPECT_EQ("0x000000FF", UIntToHex8(255));
    for (uint32_t value : {0u, 1u, 0xABCDEFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu})
        EXPECT_EQ(value, HexToUInt(UIntToHex8(value).c_str())) << value;
}

// Integers get no thousands separators under the comma locale, and a null C string becomes the
// empty string.
TEST(ConversionsTest, ToStringIgnoresTheGlobalLocale) {
    CommaLocale comma;
    EXPECT_EQ("1234567", ToString(1234567));
    EXPECT_EQ("-5", ToString(-5));
    EXPECT_EQ("0", ToString(0));
    EXPECT_EQ("abc", ToString("abc"));
    EXPECT_EQ("", ToString(static_cast<const char*>(nullptr)));
    EXPECT_EQ("a b", ToString(std::string("a b")));
}

// Conversion truncates toward zero. Values outside int throw boost's overflow exceptions, with NaN
// counted as positive overflow; -2147483904 is the next float below INT_MIN.
TEST(ConversionsTest, ToIntTruncatesAndRefusesWhatDoesNotFit) {
    EXPECT_EQ(1024, ToInt(1024.9f));
    EXPECT_EQ(-3, ToInt(-3.7f));
    EXPECT_EQ(2147483520, ToInt(2147483520.0f));  // largest float below 2^31
    EXPECT_EQ(std::numeric_limits<int>::min(), ToInt(-2147483648.0f));
    EXPECT_THROW(ToInt(2147483648.0f), boost::numeric::positive_overflow);
    EXPECT_THROW(ToInt(1e20f), boost::numeric::positive_overflow);
    EXPECT_THROW(ToInt(std::numeric_limits<float>::infinity()), boost::numeric::positive_overflow);
    EXPECT_THROW(ToInt(std::nanf("")), boost::numeric::positive_overflow);
    EXPECT_THROW(ToInt(-2147483904.0f), boost::numeric::negative_overflow);
    EXPECT_THROW(ToInt(-std::numeric_limits<float>::infinity()), boost::numeric::negative_overflow);
}

// A relative path gets the program's folder, with its trailing separator, in front. Every path has
// its forward slashes turned into backslashes. Drive, root, UNC and empty paths get no prefix.
TEST(ConversionsTest, MakeAbsolutePathPrefixesOnlyRelativePaths) {
    char module[MAX_PATH] = {0};
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // A module name that filled the whole buffer may be truncated, so it gives an empty program
    // path.
    std::string program(module, length < MAX_PATH ? length : 0);
    // Keeps the folder with its final separator; with no separator, npos + 1 wraps to 0 and
    // nothing is kept.
    program = program.substr(0, program.find_last_of("\\/") + 1);
    const struct { const char* path; bool relative; const char* rest; } cases[] = {
        {"data\\users.xml", true, "data\\users.xml"},
        {"a/b", true, "a\\b"},
        {".", true, "."},
        {".\\users.xml", true, ".\\users.xml"},
        {"x", true, "x"},
        {"C:/x/y.xml", false, "C:\\x\\y.xml"},
        {"/home/player/.local/share/Quelvane/users.xml", false,
         "\\home\\player\\.local\\share\\Quelvane\\users.xml"},
        {"\\\\server\\share/a.xml", false, "\\\\server\\share\\a.xml"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        MakeAbsolutePath(path);
        EXPECT_EQ((c.relative ? program : std::string()) + c.rest, path) << '"' << c.path << '"';
    }
}
