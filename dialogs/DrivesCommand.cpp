#include "CCmdUI.h"
#include "DrivesDlg.h"
#include "FileSystem.h"
#include "Message.h"
#include "ScopedOverride.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

void CTwinlistView::OnDrives()
{
    // Labels are read where a drive that stopped answering cannot hold the window; meanwhile it
    // keeps answering, but opens no second Select Drives.
    const CScopedOverride<bool> inDrives(m_bInDrives, true);
    const CScopedOverride<CPumpHook> pumping(AfxGetFileSystem().pump, AfxPumpWhileWaiting);
    CDrivesDlg dlg;
    CTwinlistDoc* pDoc = GetDocument();
    dlg.m_strDrives = pDoc->m_strDrives;
    dlg.DoModal();
    pDoc->m_strDrives = dlg.m_strDrives;
    pDoc->m_bDrivesChosen = dlg.m_strDrives.GetLength() > 0;
}

void CTwinlistView::OnUpdateDrives(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bInDrives); }
