#include "FileDialog.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "PlatformAccess.h"

#include <QFileDialog>

namespace {

CFileDialogResponder& Responder()
{
    static CFileDialogResponder responder;
    return responder;
}

} // namespace

CFileDialogResponderScope::CFileDialogResponderScope(CFileDialogResponder responder)
    : CScopedOverride(Responder(), std::move(responder))
{
}

BOOL AfxGetOpenFileName(CString& rPath)
{
    if (Responder())
        return Responder()(rPath);
    CWnd* pMainWnd = AfxGetMainWnd();
    QWidget* pOwner = pMainWnd ? pMainWnd->GetWidget(AfxPlatformKey()) : nullptr;
    const QString path = QFileDialog::getOpenFileName(pOwner, QStringLiteral("Open"));
    if (path.isEmpty())
        return FALSE;
    rPath = CString(path.toUtf8().toStdString());
    return TRUE;
}
