/*
 * Builds the version text from two macros, which a build may define beforehand, and the compiler's
 * own date and time for this translation unit.
 */
#include "MKez.hpp"

#include <cstdio>
#include <cstring>

#ifndef KEZ_VERSION_TEXT
#define KEZ_VERSION_TEXT "0.0.0"
#endif
#ifndef KEZ_BUILD_TAG
#define KEZ_BUILD_TAG "local"
#endif

namespace kez {

std::string MKEZ::KezVersion() {
    // __DATE__ is "Mmm dd yyyy": written as the ISO date of the build.
    static const char* const months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;
    char month[4] = {date[0], date[1], date[2], 0};
    const char* found = std::strstr(months, month);
    // Each name takes three letters: "Mar" is found at offset 6 and gives 6 / 3 + 1 = 3.
    const int monthNumber = found ? static_cast<int>(found - months) / 3 + 1 : 0;
    int day = 0, year = 0;
    std::sscanf(date + 4, "%d %d", &day, &year);
    char text[128];
    std::snprintf(text, sizeof text, "%s_%04d-%02d-%02d_%s_%s", KEZ_VERSION_TEXT, year, monthNumber, day, __TIME__,
                  KEZ_BUILD_TAG);
    return text;
}

} // namespace kez
