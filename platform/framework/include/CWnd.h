#pragma once
// A window: a Qt widget underneath, a handle for the queue, and a message map on top.

#include "CCmdTarget.h"
#include "CString.h"
#include "Message.h"
#include "PlatformKey.h"

#include <vector>

class QWidget;

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The window a handle stands for, or null when it has been destroyed.
    static CWnd* FromHandle(HWND hWnd);

    UINT GetDlgCtrlID() const { return m_nID; }
    CWnd* GetParent() const { return m_pParent; }
    // The first window below this one, at any depth, with the identifier.
    CWnd* GetDescendantWindow(UINT nID) const;

    void GetClientRect(CRect* pRect) const;
    // The window's outer rectangle, and moving or sizing it.
    void GetWindowRect(CRect* pRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight);
    void Invalidate(BOOL bErase = TRUE);
    // Invalidates this window and every window inside it.
    void InvalidateTree();
    // Paints now whatever is invalid.
    void UpdateWindow();
    void SetWindowText(const CString& text);
    CString GetWindowText() const;
    void ShowWindow(BOOL bShow);
    BOOL IsWindowVisible() const;

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Commands go to OnCommand, other messages to the message map, the rest to the default.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DestroyWindow();

    // Qt delivers these directly: paint the window now; the window's size has changed.
    virtual void OnPaint() {}
    virtual void OnSize() {}

    // A window that draws its own items tells a screen reader about them, each item only when a
    // reader asks: how many there are, each one's name as shown, whether it is selected. The
    // item's default action comes back through the queue as WM_ACCDODEFAULTACTION.
    virtual int GetAccessibleItemCount() const { return 0; }
    virtual CString GetAccessibleItemName(int /*nItem*/) const { return {}; }
    virtual BOOL IsAccessibleItemSelected(int /*nItem*/) const { return FALSE; }

    // The text shown while the pointer rests at point (client coordinates): what a drawn item
    // there does not show whole. Empty: none.
    virtual CString GetToolTipText(CPoint /*point*/) { return {}; }

    // Takes over the control nID of a dialog (DDX_Control does).
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

    // The Qt widget underneath.
    QWidget* GetWidget(CPlatformKey) const { return m_pWidget; }
    // The widget of control nID, for windows that have controls (a running dialog); null here.
    virtual QWidget* GetControlWidget(CPlatformKey, int nID) const { return nullptr; }

protected:
    // The default handling of the message being handled now.
    LRESULT Default();
    // Takes a freshly made widget; a child widget belongs to its Qt parent, a top-level one to us.
    void Attach(QWidget* pWidget, CWnd* pParent, UINT nID);

    DECLARE_MESSAGE_MAP()

private:
    HWND m_hWnd = 0;
    UINT m_nID = 0;
    CWnd* m_pParent = nullptr;
    std::vector<CWnd*> m_children;
    QWidget* m_pWidget = nullptr;
    MSG m_current;
};
