/*
 * Shows a modal message box and returns the ID of the button that ended it. A responder installed
 * through CMessageBoxResponderScope answers in its place, before any widget is made.
 */
#include "MessageBox.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "HelpWindow.h"
#include "PlatformAccess.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

CMessageBoxResponder& Responder()
{
    static CMessageBoxResponder responder;
    return responder;
}

} // namespace

CMessageBoxResponderScope::CMessageBoxResponderScope(CMessageBoxResponder responder)
    : CScopedOverride(Responder(), std::move(responder))
{
}

int AfxMessageBox(const CString& text, UINT nType)
{
    if (Responder())
        return Responder()(text, nType);

    CWinApp* pApp = AfxGetApp();
    CWnd* pMainWnd = AfxGetMainWnd();
    QMessageBox box(pMainWnd ? pMainWnd->GetWidget(AfxPlatformKey()) : nullptr);
    box.setWindowTitle(QString::fromUtf8(pApp ? pApp->m_pszAppName.GetString() : ""));
    box.setTextFormat(Qt::PlainText); // a file name is never markup
    box.setText(QString::fromUtf8(text.GetString(), text.GetLength()));
    // The low four bits of nType choose the buttons and the next four the icon, so each is masked
    // out on its own.
    switch (nType & 0xF0) {
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((nType & 0x0F) == MB_YESNOCANCEL) {
        QPushButton* pYes = box.addButton(QMessageBox::Yes);
        box.addButton(QMessageBox::No);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(pYes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        // Every other button type gets a single OK button.
        box.addButton(QMessageBox::Ok);
    }
    if (pApp)
        pApp->ApplyDialogColors(AfxPlatformKey(), &box);
    AfxHelpOnF1(&box, [] { return HID_BASE_PROMPT; });
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    // A result that matches none of the three buttons counts as Cancel where Cancel was offered.
    // An OK box therefore returns IDOK however it is closed.
    default: return (nType & 0x0F) == MB_YESNOCANCEL ? IDCANCEL : IDOK;
    }
}
