#pragma once
// The framework's standard identifiers: commands, strings, control-bar windows.

#include "Types.h"

// Not a command: in a toolbar's list it makes a gap, in a status bar's the message pane.
constexpr UINT ID_SEPARATOR = 0;

constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_EDIT_COPY = 0xE122;
constexpr UINT ID_EDIT_CUT = 0xE123;
constexpr UINT ID_EDIT_PASTE = 0xE125;
constexpr UINT ID_EDIT_UNDO = 0xE12B;
constexpr UINT ID_APP_ABOUT = 0xE140;
constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_HELP_INDEX = 0xE142;
constexpr UINT ID_HELP_USING = 0xE143;
constexpr UINT ID_CONTEXT_HELP = 0xE144;
constexpr UINT ID_HELP = 0xE145;
constexpr UINT ID_DEFAULT_HELP = 0xE146;
constexpr UINT ID_NEXT_PANE = 0xE150;
constexpr UINT ID_PREV_PANE = 0xE151;

// Also a string id: that string is the pane's text and sets its width.
constexpr UINT ID_INDICATOR_CAPS = 0xE701;
constexpr UINT ID_INDICATOR_NUM = 0xE702;
constexpr UINT ID_INDICATOR_SCRL = 0xE703;

// Help contexts: a command's topic is HID_BASE_COMMAND plus its identifier, a window's
// (frame, dialog) HID_BASE_RESOURCE plus its resource, a message box's HID_BASE_PROMPT, a
// bar's HID_BASE_CONTROL plus its window identifier.
constexpr DWORD HID_BASE_COMMAND = 0x10000;
constexpr DWORD HID_BASE_RESOURCE = 0x20000;
constexpr DWORD HID_BASE_PROMPT = 0x30000;
constexpr DWORD HID_BASE_CONTROL = 0x50000;
// What WinHelp is asked: the topic of a context, or the contents.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_CONTENTS = 0x0003;

constexpr UINT AFX_IDS_APP_TITLE = 0xE000;
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;
constexpr UINT AFX_IDS_HELPMODEMESSAGE = 0xE002;

constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// Window styles the bars are created with; only the docking side is read.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
// Each style has its own bit, so they combine with OR: WS_CHILD | WS_VISIBLE | CBRS_TOP is
// 0x50002000.
constexpr DWORD CBRS_TOP = 0x2000;
constexpr DWORD CBRS_BOTTOM = 0x8000;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
