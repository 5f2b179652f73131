#pragma once
// Objects that receive commands and messages through their message maps.

#include "CObject.h"
#include "MessageMap.h"

// Notification codes of command routing.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
// Asks only whether some target handles the command, without running it.
constexpr int CN_COMMAND_PROBE = -2;

class CCmdTarget : public CObject {
public:
    // Looks the command up in this target's map chain: CN_COMMAND runs the handler,
    // CN_UPDATE_COMMAND_UI runs the enabling handler on pCmdUI, CN_COMMAND_PROBE runs nothing.
    // TRUE when an entry was found. Derived targets pass unhandled commands on along the route.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI);

    // The wait cursor, counted across nested begins and ends.
    void BeginWaitCursor();
    void EndWaitCursor();

    static const AFX_MSGMAP* GetThisMessageMap();

protected:
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry of the map chain for a message (and command id), or null.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT nMessage, UINT nID, AfxSig nSig) const;
};
