#pragma once
// Resource identifiers of the program.

#include "Types.h"

constexpr UINT IDR_MAINFRAME = 2;
constexpr UINT IDD_ABOUTBOX = 100;
