/*
 * Tries the target's update handler; without one, a command handler's presence decides enabling.
 */
#include "CCmdUI.h"

#include "CCmdTarget.h"

void CCmdUI::DoUpdate(CCmdTarget* pTarget)
{
    if (pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this))
        return;
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND_PROBE, nullptr));
}
