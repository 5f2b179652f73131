#pragma once
// The program's menus, shortcuts, dialog templates and images.

#include "Resources.h"

CResourceTables TwinlistResources();
