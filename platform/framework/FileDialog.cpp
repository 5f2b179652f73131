#include "FileDialog.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "PlatformAccess.h"

#include "BoundedCall.h"
#include "Message.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// The directory the dialog opens in: the working directory, unless its drive does not answer,
// then the home directory, then the root. Each is asked on a thread of its own, for a short
// time. Qt's dialog reads the working directory on the window's thread whatever it opens in, so
// a working directory that does not answer is left for the one chosen (the program names every
// file by its whole path, so nothing else depends on it).
QString StartDirectory()
{
    char cwd[4096];
    const std::string candidates[] = {getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(),
                                      QDir::homePath().toStdString(), "/"};
    for (const std::string& dir : candidates) {
        if (dir.empty() || dir[0] != '/')
            continue;
        const auto answered = CallBounded<bool>(
            [dir] {
                // Read, not only looked up: a FUSE drive answers a lookup from its cache.
                DIR* pDir = opendir(dir.c_str());
                const bool bRead = pDir && readdir(pDir);
                if (pDir)
                    closedir(pDir);
                return bRead;
            },
            std::chrono::milliseconds(1500), AfxPumpWhileWaiting);
        if (!answered || !*answered)
            continue;
        if (dir != candidates[0] && chdir(dir.c_str()) != 0)
            continue;
        return QString::fromStdString(dir);
    }
    return QStringLiteral("/");
}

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
    QFileDialog dialog(pOwner, QStringLiteral("Open"), StartDirectory());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (const CWinApp* pApp = AfxGetApp())
        pApp->ApplyDialogColors(AfxPlatformKey(), &dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FALSE;
    rPath = CString(dialog.selectedFiles().front().toUtf8().toStdString());
    return TRUE;
}
