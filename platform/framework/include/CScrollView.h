#pragma once
// A view that scrolls vertically over a logical extent.

#include "CView.h"

class QScrollBar;

// Scroll-bar codes.
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

class CScrollView : public CView {
public:
    static const CSize sizeDefault;

    CScrollView();
    ~CScrollView() override;

    // A zero page part becomes a tenth of the total, a zero line part a tenth of the page.
    void SetScrollSizes(int nMapMode, CSize sizeTotal, const CSize& sizePage = sizeDefault,
                        const CSize& sizeLine = sizeDefault);
    CPoint GetScrollPosition() const { return CPoint{0, m_nPos}; }
    CSize GetTotalSize() const { return m_totalLog; }
    // The largest vertical position: the total height less the client height, at least 0.
    int GetScrollLimit() const;

    // Scrolls by a code (high byte: vertical code, low byte: horizontal code, 0xFF for none),
    // clamped to the range; when the position changed the window is scrolled and updated now.
    BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    // The wheel scrolls three lines a notch, as the line keys do.
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

    void OnPrepareDC(CDC* pDC) override;
    void OnSize() override;


protected:
    DECLARE_MESSAGE_MAP()
    QWidget* CreateWidgets(CPlatformKey, QWidget* pParent, QWidget*& pCanvas) override;

private:
    void ScrollTo(int nPos);
    void UpdateBars();

    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_pageDev;
    CSize m_lineDev;
    int m_nPos = 0;
    int m_nWheel = 0; // turn of the wheel not yet a whole notch (touchpads turn in small steps)
    QScrollBar* m_pVScroll = nullptr;
    bool m_bUpdatingBars = false;
};
