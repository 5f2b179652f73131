#pragma once
// Modal dialogs built from dialog templates, running a modal loop of our own over the queue.

#include "CWnd.h"

#include "ScopedOverride.h"

#include <functional>
#include <map>

class CDialog;
struct CDialogResource;

// What DoDataExchange is handed: the dialog, and whether data goes from the controls (TRUE) or
// to them (FALSE).
class CDataExchange {
public:
    CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate) : m_pDlgWnd(pDlgWnd), m_bSaveAndValidate(bSaveAndValidate) {}
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// Binds a control of the dialog to a window object, on the first exchange only.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Shows the dialog and runs until it ends; the result EndDialog was given (IDOK, IDCANCEL),
    // or -1 when the template is missing.
    virtual int DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX) {}
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void EndDialog(int nResult);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The widget of a control of the running dialog.
    QWidget* GetControlWidget(CPlatformKey, int nID) const override;

    // Tests drive dialogs instead of a person: the driver runs once the dialog is shown and
    // must end it (by posting commands or calling EndDialog).
    using CDriver = std::function<void(CDialog& dialog)>;
    class CDriverScope : public CScopedOverride<CDriver> {
    public:
        explicit CDriverScope(CDriver driver);
    };

protected:
    DECLARE_MESSAGE_MAP()

private:
    void CreateControls(QWidget* pDialog, const CDialogResource* t);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    int m_nResult = -1;
    bool m_bEnded = false;
    std::map<int, QWidget*> m_controls;
};
