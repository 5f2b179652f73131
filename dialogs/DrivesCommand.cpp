#include "DrivesDlg.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

void CTwinlistView::OnDrives()
{
    CDrivesDlg dlg;
    CTwinlistDoc* pDoc = GetDocument();
    dlg.m_strDrives = pDoc->m_strDrives;
    dlg.DoModal();
    pDoc->m_strDrives = dlg.m_strDrives;
    pDoc->m_bDrivesChosen = dlg.m_strDrives.GetLength() > 0;
}
