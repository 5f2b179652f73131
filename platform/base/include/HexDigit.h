#pragma once
// A hexadecimal digit's value, either case: what the drive paths' "/XX" escapes and udev's "\xHH"
// in labels are read with.

// 0 to 15; -1 for anything but a digit.
constexpr int HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte two digits make, 0 to 255; -1 where either is no digit.
constexpr int HexByteValue(unsigned char chHigh, unsigned char chLow)
{
    const int nHigh = HexDigitValue(chHigh), nLow = HexDigitValue(chLow);
    return nHigh < 0 || nLow < 0 ? -1 : nHigh * 16 + nLow;
}
