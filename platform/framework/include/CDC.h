#pragma once
// A device context: text output and measurement, colours and the mapping of logical to device
// coordinates, over a Qt painter.

#include "CString.h"
#include "Types.h"

#include <memory>

class QFont;
class QPainter;
class QWidget;
class CWnd;

constexpr int MM_TEXT = 1;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
};

// Owns the painter of a paint context; a base so that the painter exists before the context.
class CDCPainterHolder {
protected:
    explicit CDCPainterHolder(QWidget* pWidget);
    ~CDCPainterHolder();
    std::unique_ptr<QPainter> m_pOwnedPainter;
};

class CDC {
public:
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    BOOL TextOut(int x, int y, const CString& text);
    // Draws text so that it ends before x + nMaxWidth: a longer text loses characters from its
    // middle to an ellipsis, so that its beginning and its end both show.
    BOOL TextOutClipped(int x, int y, const CString& text, int nMaxWidth);
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(TEXTMETRIC* pMetrics) const;

    COLORREF GetTextColor() const { return m_crText; }
    COLORREF SetTextColor(COLORREF cr);
    COLORREF GetBkColor() const { return m_crBk; }
    COLORREF SetBkColor(COLORREF cr);
    int SetBkMode(int nMode);

    int SetMapMode(int nMapMode);
    CPoint SetViewportOrg(CPoint pt);
    void DPtoLP(CPoint* pPoint) const;

    // Every text drawn, for tests that read what a paint produced: the text as drawn (after any
    // cut) and its width.
    struct CTextRecord {
        int x;
        int y;
        CString text;
        int cx;
        COLORREF crText;
        COLORREF crBk;
        int nBkMode;
    };
    class CRecorder {
    public:
        virtual ~CRecorder() = default;
        virtual void OnText(const CTextRecord& record) = 0;
    };
    // Installs a recorder that sees each text this and later device contexts draw.
    static void SetRecorder(CRecorder* pRecorder);

protected:
    // pPainter may be null: such a context measures but draws nothing.
    CDC(QWidget* pWidget, QPainter* pPainter);

private:
    friend class CTextWidths;
    // The font texts are drawn and measured with.
    QFont Font() const;

    QWidget* m_pWidget;
    QPainter* m_pPainter;
    COLORREF m_crText;
    COLORREF m_crBk;
    int m_nBkMode = OPAQUE;
    int m_nMapMode = MM_TEXT;
    CPoint m_ptViewportOrg;
};

// The context of one paint: valid only while the window is being painted.
class CPaintDC : private CDCPainterHolder, public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
};

// A context for measuring and mapping outside a paint (a click handler's).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
};
