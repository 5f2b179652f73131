/*
 * Shows a row of text panes, keeps the indicator panes in step with command state, and tells
 * screen readers of changed texts. CStatusBar holds the panes; the Qt widget reads them at each
 * paint, and the accessible classes read the same list, with a pane's index as its child index.
 * The widget keeps a plain pointer to the bar, so the bar must still exist whenever the widget
 * paints or is read. Texts change through SetPaneText or OnUpdateCmdUI, and both report a change
 * to readers.
 */
#include "CStatusBar.h"

#include "AfxIds.h"
#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "PlatformAccess.h"
#include "StringTable.h"

#include "Accessible.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <vector>

namespace {

// Paints the panes from the bar's texts. Its height is fixed, so a new text repaints the bar
// without laying the window out again.
class CQtStatusBar : public QWidget {
public:
    CQtStatusBar(const CStatusBar* pBar, QWidget* pParent) : QWidget(pParent), m_pBar(pBar)
    {
        setFixedHeight(fontMetrics().height() + 8);
        // Promises Qt that paintEvent covers every pixel, which its opening fillRect does; without
        // that fill, old pixels would show through.
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_announceLater.setSingleShot(true);
        QObject::connect(&m_announceLater, &QTimer::timeout, this, [this] { Announce(0); });
    }

    const CStatusBar* GetBar() const { return m_pBar; }

    // A pane's text changed: readers hear of it; of pane 0 at most once an interval, and its
    // latest text always. Without a reader Qt drops the event, at the cost of a call.
    void TextChanged(int nPane)
    {
        if (nPane != 0) {
            Announce(nPane);
            return;
        }
        const auto interval = m_pBar->GetReaderInterval();
        const auto elapsed = std::chrono::steady_clock::now() - m_lastAnnounced;
        // Say the interval is 1000 ms and the last report was 300 ms ago: the timer is set for the
        // remaining 700. A running timer is left alone, so steady changes cannot keep pushing the
        // report back, and readers then find the text as it stands when it fires.
        if (elapsed >= interval)
            Announce(0);
        else if (!m_announceLater.isActive())
            m_announceLater.start(std::chrono::duration_cast<std::chrono::milliseconds>(interval - elapsed));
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
        // Lays the panes out from the right edge and stops before pane 0, which takes what is
        // left: with three panes i is 2, then 1. An empty list fails the test at once.
        for (std::size_t i = panes.size(); i-- > 1;) {
            // Measured on the full text, so a blanked indicator keeps its box and its neighbours
            // do not move.
            const int nWidth = fm.horizontalAdvance(QString::fromUtf8(panes[i].fullText.GetString())) + 8;
            const QRect box(nRight - nWidth, 2, nWidth, height() - 4);
            p.setPen(palette().mid().color());
            // With a thin pen drawRect covers one pixel more than the width and height it is
            // given, hence the smaller box.
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setPen(palette().windowText().color());
            p.drawText(box.left() + 4, nBaseline, QString::fromUtf8(panes[i].text.GetString()));
            nRight = box.left() - 4;
        }
        if (!panes.empty()) {
            const QString text = QString::fromUtf8(panes[0].text.GetString(), panes[0].text.GetLength());
            p.setPen(palette().windowText().color());
            // The limit of 0 covers a bar so narrow that the indicators leave pane 0 no room.
            p.drawText(4, nBaseline, fm.elidedText(text, Qt::ElideRight, std::max(0, nRight - 4)));
        }
    }

private:
    void Announce(int nPane)
    {
        // Noted also when the timer led here, so the next interval counts from this report.
        if (nPane == 0)
            m_lastAnnounced = std::chrono::steady_clock::now();
        QAccessibleInterface* pBar = QAccessible::queryAccessibleInterface(this);
        if (QAccessibleInterface* pPane = pBar ? pBar->child(nPane) : nullptr) {
            QAccessibleEvent event(pPane, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

    const CStatusBar* m_pBar;
    QTimer m_announceLater;
    std::chrono::steady_clock::time_point m_lastAnnounced;
};

// One pane: its text as shown is its name.
class CAccessiblePane : public CAccessiblePart {
public:
    using CAccessiblePart::CAccessiblePart;

    // A reader may hold on to this object after SetIndicators has shortened the list, so the index
    // is checked against the panes as they are now.
    bool isValid() const override { return Widget() && Index() < static_cast<int>(Panes().size()); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const CString& text = Panes()[static_cast<std::size_t>(Index())].text;
        return QString::fromUtf8(text.GetString(), text.GetLength());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.invalid = !isValid();
        return s;
    }

private:
    const std::vector<CStatusBar::CPane>& Panes() const
    {
        return static_cast<CQtStatusBar*>(Widget())->GetBar()->GetPanes();
    }
};

class CAccessibleStatusBar : public CAccessibleWithParts {
public:
    explicit CAccessibleStatusBar(CQtStatusBar* pWidget)
        : CAccessibleWithParts(pWidget, QAccessible::StatusBar), m_pWidget(pWidget)
    {
    }

    int childCount() const override { return static_cast<int>(m_pWidget->GetBar()->GetPanes().size()); }

protected:
    CAccessiblePart* MakePart(int nIndex) const override { return new CAccessiblePane(m_pWidget, nIndex); }

private:
    CQtStatusBar* m_pWidget;
};

// The enabling object of an indicator pane: enabled shows the text, disabled blanks it.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusCmdUI(UINT nID, CStatusBar::CPane& pane) : CCmdUI(nID), m_pane(pane) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        // Only the shown text changes; fullText stays, both for switching back on and for the
        // width in paintEvent.
        m_pane.text = bOn ? m_pane.fullText : CString();
    }

private:
    CStatusBar::CPane& m_pane;
};

} // namespace

QAccessibleInterface* AfxStatusBarAccessible(QObject* pObject)
{
    // An object of another class gives null.
    auto* pWidget = dynamic_cast<CQtStatusBar*>(pObject);
    return pWidget ? new CAccessibleStatusBar(pWidget) : nullptr;
}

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
        // A separator needs no string. An indicator whose string is missing ends the setup with
        // FALSE, and the panes before it stay in the list.
        if (pane.nID != ID_SEPARATOR && !AfxLoadString(pane.nID, pane.fullText))
            return FALSE;
        // An indicator's shown text is still empty here and appears only once OnUpdateCmdUI
        // enables it.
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
    // Compared before the assignment, so readers hear only of real changes, whereas onPaneText is
    // called for an equal text too.
    const bool bChanged = !(m_panes[nIndex].text == text);
    m_panes[nIndex].text = text;
    if (onPaneText)
        onPaneText(nIndex, text);
    if (bUpdate)
        Invalidate();
    if (bChanged)
        TellReaders(nIndex);
    return TRUE;
}

void CStatusBar::TellReaders(int nIndex) const
{
    // Without a widget there is nobody to tell.
    if (auto* pWidget = static_cast<CQtStatusBar*>(GetWidget(AfxPlatformKey())))
        pWidget->TextChanged(nIndex);
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].text : CString();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget)
{
    bool bChanged = false;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        CPane& pane = m_panes[i];
        // A separator has no command to ask about; its text is left to SetPaneText.
        if (pane.nID == ID_SEPARATOR)
            continue;
        // The update object writes straight into the pane through its reference, so a copy taken
        // beforehand is needed to see whether the text changed.
        const CString before = pane.text;
        CStatusCmdUI ui(pane.nID, pane);
        ui.DoUpdate(pTarget);
        if (!(before == pane.text)) {
            bChanged = true;
            TellReaders(static_cast<int>(i));
        }
    }
    // One repaint covers all the changed panes, and an update that changes nothing asks for none.
    if (bChanged)
        Invalidate();
}
