#pragma once
// The "Select Drives" dialog: every drive with its label, the chosen ones selected.

#include "CDialog.h"
#include "CListBox.h"
#include "CString.h"

constexpr UINT IDD_DRIVES = 101;
constexpr UINT IDC_DRIVELIST = 102;

class CDrivesDlg : public CDialog {
public:
    CDrivesDlg();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CListBox m_listDrives;
    CString m_strDrives; // each chosen drive's letter and "\n", in list order
};
