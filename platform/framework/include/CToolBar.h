#pragma once
// The toolbar: buttons with images from one bitmap, separators between groups. Pressing a
// button shows its command's prompt; releasing it over the button sends the command.

#include "CControlBar.h"

#include <memory>
#include <vector>

class QImage;
class QToolButton;

class CToolBar : public CControlBar {
public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    // The bitmap resource holding the images side by side, 16 x 15 pixels each.
    BOOL LoadBitmap(UINT nIDResource);
    // Command ids in slot order; ID_SEPARATOR makes a gap. Buttons take the images in order.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

    void OnUpdateCmdUI(CFrameWnd* pTarget) override;

    // The buttons with their command ids.
    struct CButton {
        UINT nID;
        QToolButton* pButton;
    };
    const std::vector<CButton>& GetButtons(CPlatformKey) const { return m_buttons; }

private:
    std::vector<CButton> m_buttons;
    std::unique_ptr<QImage> m_pImages; // the bitmap's images side by side
};
