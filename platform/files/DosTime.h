#pragma once
// The DOS time and date words of a last-write time.

#include "Types.h"

#include <ctime>

struct CDosDateTime {
    WORD wTime = 0; // hour << 11 | minute << 5 | second / 2
    WORD wDate = 0; // (year - 1980) << 9 | month << 5 | day
};

// Local time of t, clamped to what the words can hold (1980-01-01 to 2107-12-31).
CDosDateTime DosDateTimeFromTime(std::time_t t);

// The same conversion, remembering the last time: files of one directory often share it.
class CDosTimeConverter {
public:
    CDosDateTime Convert(std::time_t t)
    {
        if (!m_bValid || t != m_last) {
            m_result = DosDateTimeFromTime(t);
            m_last = t;
            m_bValid = true;
        }
        return m_result;
    }

private:
    bool m_bValid = false;
    std::time_t m_last = 0;
    CDosDateTime m_result;
};
