#include "c_locale.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Made once and kept for the life of the process.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

double StrToDoubleC(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

int FormatC(char* buffer, size_t size, const char* format, ...) {
    // The thread formats in the "C" locale for this call only.
    const locale_t previous = uselocale(CLocale());
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    uselocale(previous);
    return n;
}

}  // namespace platform
