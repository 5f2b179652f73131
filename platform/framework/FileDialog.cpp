#include "FileDialog.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "PlatformAccess.h"

#include <QFileDialog>
#include <QSettings>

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
    // Qt's dialog keeps its history in a settings file of Qt's own; the program writes no file
    // but its profile, so that file is put where none can be made.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/none"));
    // Qt's own dialog, not the desktop's: only a widget of ours takes the dialog colours.
    QFileDialog dialog(pOwner, QStringLiteral("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (const CWinApp* pApp = AfxGetApp())
        pApp->ApplyDialogColors(AfxPlatformKey(), &dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FALSE;
    rPath = CString(dialog.selectedFiles().front().toUtf8().toStdString());
    return TRUE;
}
