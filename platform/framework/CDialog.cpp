/*
 * Builds a modal dialog from a resource template and runs it in a message loop of its own. DoModal
 * creates the Qt window and its controls, lets OnInitDialog fill them, then dispatches messages
 * until EndDialog sets m_bEnded. Buttons, Enter, Esc and the close box post WM_COMMAND rather than
 * act at once, so OnCommand decides what they do and OnOK or OnCancel ends the loop. The window
 * and its controls exist only while DoModal runs.
 */
#include "CDialog.h"

#include "CFrameWnd.h"
#include "CWinApp.h"
#include "HelpWindow.h"
#include "PlatformAccess.h"
#include "QtHost.h"
#include "Resources.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>

namespace {

// One slot for the whole program: CDriverScope overrides it, and DoModal calls what it holds once
// the dialog is shown, before the loop starts.
CDialog::CDriver& Driver()
{
    static CDialog::CDriver driver;
    return driver;
}

// The dialog's window: Enter, Esc and the close box become commands in our queue.
class CQtDialog : public QDialog {
public:
    CQtDialog(CDialog* pDialog, QWidget* pOwner, int nDefaultID)
        : QDialog(pOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
          m_pDialog(pDialog), m_nDefaultID(nDefaultID)
    {
    }

protected:
    // A focused button takes Enter ahead of the default one: with the focus on Cancel, Enter
    // cancels.
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool bEnter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        auto* pFocusedButton = qobject_cast<QPushButton*>(focusWidget());
        if (e->key() == Qt::Key_Escape)
            Post(IDCANCEL);
        else if (bEnter && pFocusedButton)
            pFocusedButton->click(); // Enter presses the button that has the focus
        else if (bEnter)
            Post(m_nDefaultID);
        else
            QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // Refused, so the window stays until the posted command has run; DoModal deletes it after
        // its loop.
        e->ignore();
        Post(IDCANCEL);
    }
    // QDialog's own version would hide the window without setting m_bEnded, and DoModal would go
    // on waiting.
    void reject() override { Post(IDCANCEL); }

private:
    void Post(int nID) { ::PostMessage(m_pDialog->GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(nID)); }
    CDialog* m_pDialog;
    int m_nDefaultID;
};

// Dialog units of a font: a quarter of its average character width, an eighth of its height.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font)
    {
        const QFontMetrics fm(font);
        // Average width of the 52 letters, rounded to nearest by adding half the divisor: 390
        // pixels give (390 + 26) / 52 = 8.
        m_nBaseX = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
        m_nBaseY = fm.height();
    }
    // Rounds to nearest as well: with m_nBaseX at 7, 50 units give (350 + 2) / 4 = 88 pixels.
    int X(int du) const { return (du * m_nBaseX + 2) / 4; }
    int Y(int du) const { return (du * m_nBaseY + 4) / 8; }

private:
    int m_nBaseX;
    int m_nBaseY;
};

} // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // The exchange runs at least twice, on opening and on OK; a control attached the first time is
    // left alone the second.
    if (!rControl.GetWidget(AfxPlatformKey()))
        rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

CDialog::CDriverScope::CDriverScope(CDriver driver) : CScopedOverride(Driver(), std::move(driver)) {}

QWidget* CDialog::GetControlWidget(CPlatformKey, int nID) const
{
    const auto it = m_controls.find(nID);
    return it == m_controls.end() ? nullptr : it->second;
}

void CDialog::CreateControls(QWidget* pDialog, const CDialogResource* t)
{
    QFont font(QString::fromUtf8(t->lpszFontName));
    font.setPointSize(t->nPointSize);
    pDialog->setFont(font);
    const CDialogUnits units(font);

    int nRight = 0;
    int nBottom = 0;
    for (const CDialogItemResource& item : t->items) {
        QWidget* pControl = nullptr;
        const QString text = QString::fromUtf8(item.lpszText ? item.lpszText : "");
        switch (item.kind) {
        case CControlKind::PushButton:
        case CControlKind::DefPushButton: {
            auto* pButton = new QPushButton(text, pDialog);
            pButton->setDefault(item.kind == CControlKind::DefPushButton);
            // Otherwise a button in a QDialog becomes the default when it gets the focus, and the
            // marked default would move away from m_nDefaultID.
            pButton->setAutoDefault(false);
            const int nID = item.nID;
            QObject::connect(pButton, &QPushButton::clicked, pDialog,
                             [this, nID] { PostMessage(WM_COMMAND, static_cast<WPARAM>(nID)); });
            pControl = pButton;
            break;
        }
        case CControlKind::LText: {
            auto* pLabel = new QLabel(pDialog);
            // Set before the text, as QLabel would otherwise guess the format and could render
            // text that looks like markup.
            pLabel->setTextFormat(Qt::PlainText);
            pLabel->setText(text);
            pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            pControl = pLabel;
            break;
        }
        case CControlKind::Icon: {
            auto* pLabel = new QLabel(pDialog);
            pLabel->setPixmap(QPixmap::fromImage(AfxLoadImage(AfxFindIcon(item.nIconID))));
            pControl = pLabel;
            break;
        }
        case CControlKind::ListBox: {
            auto* pList = new QListWidget(pDialog);
            pList->setSelectionMode(QAbstractItemView::MultiSelection);
            pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            pList->setAccessibleName(text); // a list box shows no text of its own: it is its name
            pControl = pList;
            break;
        }
        }
        QSize size(units.X(item.cx), units.Y(item.cy));
        if (item.kind == CControlKind::Icon)
            size = size.expandedTo(QSize(32, 32));
        pControl->setGeometry(units.X(item.x), units.Y(item.y), size.width(), size.height());
        // Furthest edges so far, needed when the template gives no width. QRect counts
        // inclusively: a control at 10 that is 50 wide ends at 59.
        nRight = std::max(nRight, pControl->geometry().right());
        nBottom = std::max(nBottom, pControl->geometry().bottom());
        // Items with a negative ID get a widget but cannot be looked up; of two items with the
        // same ID the later one is found.
        if (item.nID >= 0)
            m_controls[item.nID] = pControl;
    }
    // The width alone decides: without one, the window wraps its controls with 7 units to spare on
    // the right and below.
    const QSize size = t->cx > 0 ? QSize(units.X(t->cx), units.Y(t->cy)) : QSize(nRight + units.X(7), nBottom + units.Y(7));
    pDialog->setFixedSize(size);
    pDialog->setWindowTitle(QString::fromUtf8(t->lpszCaption));
}

// Returns what EndDialog was given, IDCANCEL when a quit message cuts the dialog short, or -1 when
// the template is not found.
int CDialog::DoModal()
{
    const CDialogResource* t = AfxFindDialog(m_nIDTemplate);
    if (!t)
        return -1;
    CWnd* pOwner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // Enter falls back to OK when the template marks no default button; with several marked, the
    // last one counts.
    int nDefaultID = IDOK;
    for (const CDialogItemResource& item : t->items)
        if (item.kind == CControlKind::DefPushButton)
            nDefaultID = item.nID;

    auto* pDialog = new CQtDialog(this, pOwner ? pOwner->GetWidget(AfxPlatformKey()) : nullptr, nDefaultID);
    Attach(pDialog, nullptr, 0);
    AfxSetHelpContext(pDialog, HID_BASE_RESOURCE + m_nIDTemplate);
    AfxHelpOnF1(pDialog, [pDialog] { return AfxHelpContextOf(pDialog); });
    CreateControls(pDialog, t);
    if (CWinApp* pApp = AfxGetApp())
        pApp->ApplyDialogColors(AfxPlatformKey(), pDialog);
    // Placed in dialog units from the owner's client area.
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(pOwner); pFrame && pFrame->GetClientArea(AfxPlatformKey())) {
        const QPoint origin = pFrame->GetClientArea(AfxPlatformKey())->mapToGlobal(QPoint(0, 0));
        const CDialogUnits units(pDialog->font());
        pDialog->move(origin + QPoint(units.X(t->x), units.Y(t->y)));
    }

    // Reset before OnInitDialog and the driver, so that an EndDialog called from either is kept
    // and the loop below does not start.
    m_bEnded = false;
    m_nResult = -1;
    const BOOL bFocusFirst = OnInitDialog();
    pDialog->setWindowModality(Qt::ApplicationModal);
    pDialog->show();
    // A FALSE from OnInitDialog leaves the focus where it put it. Otherwise the first control with
    // an ID that is neither text nor icon gets it.
    if (bFocusFirst && !m_controls.empty()) {
        for (const CDialogItemResource& item : t->items) {
            if (QWidget* w = GetControlWidget(AfxPlatformKey(), item.nID); w && item.kind != CControlKind::LText && item.kind != CControlKind::Icon) {
                w->setFocus();
                break;
            }
        }
    }
    if (Driver())
        Driver()(*this);
    while (!m_bEnded) {
        MSG msg;
        if (!GetMessage(&msg)) {
            // A quit ends the dialog and goes on to whoever runs below it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            m_nResult = IDCANCEL;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Emptied before the widgets go, so GetControlWidget returns null afterwards instead of a
    // deleted widget.
    m_controls.clear();
    delete pDialog; // the controls' window objects see their widgets go
    return m_nResult;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

// One DoDataExchange serves both directions: TRUE reads the controls into the members, FALSE fills
// the controls from them.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Only marks the end and hides the window. The widgets live until DoModal's loop sees the flag, so
// the calling handler can still read its controls.
void CDialog::EndDialog(int nResult)
{
    m_nResult = nResult;
    m_bEnded = true;
    if (GetWidget(AfxPlatformKey()))
        GetWidget(AfxPlatformKey())->hide();
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = static_cast<UINT>(wParam & 0xFFFF);
    // What the base class handles goes no further, so a handler found there for IDOK or IDCANCEL
    // runs instead of OnOK or OnCancel.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (nID == IDOK) {
        OnOK();
        return TRUE;
    }
    if (nID == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}
