#pragma once
// The program's own message queue. Qt delivers native input to our widgets, which turn it into
// messages posted here; handlers run when the main loop or a pump dispatches them.

#include "Types.h"

// A window's handle: a number that outlives nothing, so a message for a destroyed window is
// dropped instead of reaching freed memory.
using HWND = std::uintptr_t;

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void PostQuitMessage(int nExitCode);
// Waits for the next message: with an empty queue, idle processing runs once and then Qt waits
// for native events. FALSE when the message is WM_QUIT.
BOOL GetMessage(MSG* pMsg);
// Takes (PM_REMOVE) or looks at the next message for any window without waiting (the window
// and range filters are not supported and must be 0); Qt gets to collect native
// events and paint when about a frame has passed since it last did, so the call is cheap.
BOOL PeekMessage(MSG* pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Key strokes become character messages.
BOOL TranslateMessage(const MSG* pMsg);
// Hands a message to its window's message map.
LRESULT DispatchMessage(const MSG* pMsg);

// Hands at most one waiting message to its window and says to go on waiting: the pump
// (CPumpHook) of a command that waits for a drive, so that the window keeps answering meanwhile.
bool AfxPumpWhileWaiting();

// How many DispatchMessage calls are running, one inside another: 1 in a handler reached from
// the main loop, more in one reached from a pump inside a handler.
int AfxGetDispatchDepth();
// Lets Qt process whatever native events are pending now, without waiting.
void AfxProcessNativeEvents();
