/*
 * Routes a command id to its handler through static message maps linked from class to base class.
 * OnCmdMsg looks up either an update or a command entry and reports whether one was found.
 */
#include "CCmdTarget.h"

#include "CCmdUI.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, AfxSig::End, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT nMessage, UINT nID, AfxSig nSig) const
{
    // Starts at the object's own class, so a derived entry hides a base entry with the same
    // message, id and signature.
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig::End; ++e) {
            if (e->nMessage == nMessage && e->nID == nID && e->nSig == nSig)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI)
{
    if (nCode == CN_UPDATE_COMMAND_UI) {
        const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, nID, AfxSig::Update);
        if (!e)
            return FALSE;
        e->pfn(this, 0, 0, pCmdUI);
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, nID, AfxSig::Command);
    if (!e)
        return FALSE;
    // Other codes, such as CN_COMMAND_PROBE, learn that a handler exists without running it.
    if (nCode == CN_COMMAND)
        e->pfn(this, 0, 0, nullptr);
    return TRUE;
}
