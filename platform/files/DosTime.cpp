/*
 * Packs a local time into DOS words; a failed conversion or an early year gives the first
 * representable moment, a late year the last.
 */
#include "DosTime.h"

CDosDateTime DosDateTimeFromTime(std::time_t t)
{
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {0, static_cast<WORD>((1 << 5) | 1)};
    const int year = tm.tm_year + 1900;
    if (year < 1980)
        return {0, static_cast<WORD>((1 << 5) | 1)};
    if (year > 2107)
        return {static_cast<WORD>((23 << 11) | (59 << 5) | 29), static_cast<WORD>((127 << 9) | (12 << 5) | 31)};
    CDosDateTime r;
    // Halving drops the odd second: 59 is stored as 29, which reads back as 58.
    r.wTime = static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    r.wDate = static_cast<WORD>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    return r;
}
