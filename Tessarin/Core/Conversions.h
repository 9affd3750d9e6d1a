// Number, text and path conversions shared by the engine core, the saving
// code, the logs, the scene classes and the game. Numbers are always written
// and read in the "C" locale, whatever the process's global locale is: their
// texts are stored in preference files and checksummed.
#pragma once

#include <cstdint>
#include <string>

// General notation with six significant digits (0.5, 1, 0.8, 123457, 1e-05).
std::string FloatToString(float value);

// A float read from the start of the text (leading white space skipped, the
// rest ignored); 0 when no number starts there. A text whose only "d" is its
// last character is an angle in degrees and comes back in radians: 90d gives
// 1.5707964.
float StringToFloat(const std::string& text);

// "true" and "false" exactly; otherwise a leading decimal integer, 0 giving
// false and any other value true. A text with neither gives false.
bool ParseBool(const std::string& text);

// Hexadecimal digits to a number, never failing: each byte is mapped to a
// digit by plain arithmetic, and only the last eight digits are kept, so
// "0x" followed by eight digits reads as those digits. Null reads as 0.
uint32_t HexToUInt(const char* text);

// "0x" followed by exactly eight upper-case hexadecimal digits.
std::string UIntToHex8(uint32_t value);

// The program's file name, whole (a buffer too small for it is made larger),
// in the Windows form; empty when the system cannot tell it.
std::string ProgramFileName();

// Makes a file path absolute in place: a relative path is put behind the
// program's folder; an absolute one (a drive letter and colon, or a leading
// slash or backslash) keeps its start. Forward slashes become backslashes;
// the file-open boundary turns the Windows form back into a native path. An
// empty path stays empty.
void MakeAbsolutePath(std::string& path);

// Decimal text of an integer (no sign or leading zeros for positive values).
std::string ToString(int value);
// The text itself; null gives the empty text.
std::string ToString(const char* text);
std::string ToString(const std::string& text);
// A float must not turn into an integer text silently: use FloatToString.
std::string ToString(double value) = delete;

// Truncation toward zero. A value that does not fit a signed 32-bit integer
// (at or above 2^31, below -2^31, or NaN) raises boost's positive or negative
// overflow error of its checked number conversions.
int ToInt(float value);

// Truncation toward zero that never fails: values beyond the int range give
// its nearest end, NaN gives 0. For drawing and layout, where a script's
// number may be anything and a clamped result is the sensible one.
int TruncateToInt(float value);
