/*
 * Lets the user pick drives in a list box and carries the choice in m_strDrives, which the caller
 * fills before DoModal and reads after it. Opening selects the drives named there; OK rebuilds the
 * string from the selection, and cancelling leaves it alone.
 */
#include "DrivesDlg.h"

#include "Ansi.h"

#include <memory>

CDrivesDlg::CDrivesDlg() : CDialog(IDD_DRIVES) {}

void CDrivesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DRIVELIST, m_listDrives);
}

BOOL CDrivesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    const int nLast = m_listDrives.Dir(DDL_DRIVES, "");
    for (int i = 0; i <= nLast; ++i) {
        CString strEntry;
        m_listDrives.GetText(i, strEntry);
        // An entry "[-c-]" gives "c", and so the pattern "c:\*.*".
        const CString strPattern = strEntry.Mid(2).SpanExcluding("-") + ":\\*.*";
        const int n = m_listDrives.GetCount();
        const int r = m_listDrives.Dir(DDL_VOLUMELABEL, strPattern);
        if (r == n) {
            // The label listing appended the label: fold it into the drive's own entry.
            CString strLabel;
            m_listDrives.GetText(r, strLabel);
            // Drops the dot of a name split after eight characters: "TWINLIST.DOC" becomes
            // "TWINLISTDOC".
            if (strLabel.GetLength() > 8)
                strLabel = strLabel.SpanExcluding(".") + strLabel.Right(strLabel.GetLength() - 9);
            AnsiEscapeHostPath(strLabel); // the host's own text, a label or a directory: read as it is
            // The label's row is the higher one, so deleting it first keeps i valid.
            m_listDrives.DeleteString(r);
            m_listDrives.DeleteString(i);
            m_listDrives.InsertString(i, strEntry + "  " + strLabel);
        }
        const CString strKey = strPattern.SpanExcluding(":") + "\n";
        if (m_strDrives.Find(strKey) >= 0)
            m_listDrives.SetSel(i);
    }
    return TRUE;
}

void CDrivesDlg::OnOK()
{
    const int nSelected = m_listDrives.GetSelCount();
    // Cleared first, so an empty selection or a failed read below leaves no drive chosen.
    m_strDrives.Empty();
    if (nSelected > 0) {
        const auto indices = std::make_unique<int[]>(static_cast<std::size_t>(nSelected));
        if (m_listDrives.GetSelItems(nSelected, indices.get()) == nSelected) {
            for (int i = 0; i < nSelected; ++i) {
                CString strEntry;
                m_listDrives.GetText(indices[i], strEntry);
                m_strDrives += strEntry.Mid(2, 1);
                m_strDrives += "\n";
            }
        }
    }
    CDialog::OnOK();
}
