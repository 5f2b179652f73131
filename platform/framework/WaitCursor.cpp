// The wait cursor: counted by the application across nested begins and ends.

#include "CCmdTarget.h"
#include "CWinApp.h"

#include <QApplication>
#include <QCursor>

void CCmdTarget::BeginWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(-1);
}

void CWinApp::DoWaitCursor(int nCode)
{
    if (nCode > 0) {
        // Only the step from 0 to 1 sets the cursor; nested begins just count, so Qt holds a
        // single override.
        if (m_nWaitCursorCount++ == 0 && qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_nWaitCursorCount > 0) {
        // After two begins, the first end leaves the cursor alone and the second restores it. A
        // surplus end at 0 is ignored.
        if (--m_nWaitCursorCount == 0 && qApp)
            QApplication::restoreOverrideCursor();
    }
}
