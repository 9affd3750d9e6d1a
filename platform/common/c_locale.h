// Numbers as text in the "C" locale, whatever locale the process runs in: a
// comma-decimal locale must not turn "0.75" into 0 or 0.8 into "0,800000" in
// the files the program reads and writes.
#pragma once

#include <cstddef>

namespace platform {

// strtod in the "C" locale.
double StrToDoubleC(const char* text, char** end);

// snprintf in the "C" locale.
int FormatC(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace platform
