#pragma once
// A document: the data behind the views, with a path name, a title and a modified flag.

#include "CCmdTarget.h"
#include "CString.h"

class CArchive;
class CView;

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    // The framework's new-document step: DeleteContents, then no path and not modified.
    virtual BOOL OnNewDocument();
    // Opens the file and lets Serialize read it; FALSE (after telling the user) when it cannot
    // be read.
    virtual BOOL OnOpenDocument(const char* lpszPathName);
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar) = 0;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const CString& title);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const char* lpszPathName);
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    CView* GetFirstView() const { return m_pView; }
    void AddView(CView* pView) { m_pView = pView; }
    void RemoveView(CView* pView);


protected:
    DECLARE_MESSAGE_MAP()

private:
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    CView* m_pView = nullptr;
};

// What Serialize reads from or writes to.
class CArchive {
public:
    enum Mode { load, store };
    CArchive(const CString& path, Mode nMode) : m_strPath(path), m_nMode(nMode) {}
    BOOL IsLoading() const { return m_nMode == load; }

private:
    CString m_strPath;
    Mode m_nMode;
};
