#pragma once
// The enabling object handed to enabling handlers; each kind of user-interface item (menu item,
// toolbar button, shortcut check) derives its own.

#include "Types.h"

class CCmdTarget;

class CCmdUI {
public:
    explicit CCmdUI(UINT nID) : m_nID(nID) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE) { m_bEnabled = bOn; }
    BOOL IsEnabled() const { return m_bEnabled; }

    // Asks the route that starts at pTarget: an enabling handler decides; without one, a command
    // that has a handler somewhere on the route is enabled and any other is disabled.
    void DoUpdate(CCmdTarget* pTarget);

    UINT m_nID;

private:
    BOOL m_bEnabled = FALSE;
};
