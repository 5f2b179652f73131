#include "CStatusBar.h"

#include "AfxIds.h"
#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "PlatformAccess.h"
#include "StringTable.h"

#include <QPainter>
#include <QWidget>

namespace {

// Paints the panes from the bar's texts. Its height is fixed, so a new text repaints the bar
// without laying the window out again.
class CQtStatusBar : public QWidget {
public:
    CQtStatusBar(const CStatusBar* pBar, QWidget* pParent) : QWidget(pParent), m_pBar(pBar)
    {
        setFixedHeight(fontMetrics().height() + 8);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QFontMetrics fm = fontMetrics();
        const int nBaseline = (height() - fm.height()) / 2 + fm.ascent();
        int nRight = width() - 4;
        const auto& panes = m_pBar->GetPanes();
        for (std::size_t i = panes.size(); i-- > 1;) {
            const int nWidth = fm.horizontalAdvance(QString::fromUtf8(panes[i].fullText.GetString())) + 8;
            const QRect box(nRight - nWidth, 2, nWidth, height() - 4);
            p.setPen(palette().mid().color());
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setPen(palette().windowText().color());
            p.drawText(box.left() + 4, nBaseline, QString::fromUtf8(panes[i].text.GetString()));
            nRight = box.left() - 4;
        }
        if (!panes.empty()) {
            const QString text = QString::fromUtf8(panes[0].text.GetString(), panes[0].text.GetLength());
            p.setPen(palette().windowText().color());
            p.drawText(4, nBaseline, fm.elidedText(text, Qt::ElideRight, std::max(0, nRight - 4)));
        }
    }

private:
    const CStatusBar* m_pBar;
};

// The enabling object of an indicator pane: enabled shows the text, disabled blanks it.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusCmdUI(UINT nID, CStatusBar::CPane& pane) : CCmdUI(nID), m_pane(pane) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_pane.text = bOn ? m_pane.fullText : CString();
    }

private:
    CStatusBar::CPane& m_pane;
};

} // namespace

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    Dock(pParentWnd, new CQtStatusBar(this, pParentWnd->GetWidget(AfxPlatformKey())), dwStyle, nID);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        CPane pane{lpIDArray[i], {}, {}};
        if (pane.nID != ID_SEPARATOR && !AfxLoadString(pane.nID, pane.fullText))
            return FALSE;
        m_panes.push_back(pane);
    }
    if (!m_panes.empty() && m_panes[0].nID == ID_SEPARATOR)
        m_panes[0].text = AfxLoadString(AFX_IDS_IDLEMESSAGE);
    Invalidate();
    return TRUE;
}

BOOL CStatusBar::SetPaneText(int nIndex, const CString& text, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    m_panes[nIndex].text = text;
    if (bUpdate)
        Invalidate();
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].text : CString();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget)
{
    bool bChanged = false;
    for (CPane& pane : m_panes) {
        if (pane.nID == ID_SEPARATOR)
            continue;
        const CString before = pane.text;
        CStatusCmdUI ui(pane.nID, pane);
        ui.DoUpdate(pTarget);
        bChanged = bChanged || !(before == pane.text);
    }
    if (bChanged)
        Invalidate();
}
