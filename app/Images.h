#pragma once
// The toolbar bitmap and the program icon, built in from app/toolbar.bmp and app/twinlist.ico.

#include <span>

extern const std::span<const unsigned char> kToolbarBmp;
extern const std::span<const unsigned char> kTwinlistIco;
