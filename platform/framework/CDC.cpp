#include "CDC.h"

#include "CWnd.h"
#include "PlatformAccess.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace {

QColor ToQColor(COLORREF cr) { return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr)); }
COLORREF FromQColor(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

QString ToQString(const CString& s) { return QString::fromUtf8(s.GetString(), s.GetLength()); }

// The window's font, with the cosmetic shaping of simple scripts (kerning, ligatures) left out:
// a long list repaints many short texts, and shaping them would cost most of a paint. Scripts
// that need shaping to be legible still get it.
QFont DrawingFont(const QWidget* pWidget)
{
    QFont font = pWidget ? pWidget->font() : QFont();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

CDC::CRecorder*& Recorder()
{
    static CDC::CRecorder* pRecorder = nullptr;
    return pRecorder;
}

} // namespace

void CDC::SetRecorder(CRecorder* pRecorder) { Recorder() = pRecorder; }

CDC::CDC(QWidget* pWidget, QPainter* pPainter)
    : m_pWidget(pWidget), m_pPainter(pPainter), m_crText(RGB(0, 0, 0)), m_crBk(RGB(255, 255, 255))
{
    if (m_pWidget) {
        // Text and ground as the window's palette has them: black on white in a light theme,
        // light on dark in a dark one, and the inverse of each for what is highlighted.
        m_crText = FromQColor(m_pWidget->palette().color(QPalette::Text));
        m_crBk = FromQColor(m_pWidget->palette().color(QPalette::Base));
    }
    if (m_pPainter && m_pWidget)
        m_pPainter->setFont(DrawingFont(m_pWidget));
}

CDC::~CDC() = default;

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOutClipped(x, y, text, -1);
}

BOOL CDC::TextOutClipped(int x, int y, const CString& text, int nMaxWidth)
{
    if (!m_pPainter) {
        if (Recorder())
            Recorder()->OnText(CTextRecord{x, y, text, GetTextExtent(text).cx, m_crText, m_crBk, m_nBkMode});
        return FALSE;
    }
    const QFontMetrics fm(m_pPainter->font());
    QString s = ToQString(text);
    // Each text is measured at most once: measuring shapes the text, which is what a paint costs.
    int nWidth = -1;
    if (nMaxWidth >= 0) {
        nWidth = fm.horizontalAdvance(s);
        if (nWidth > nMaxWidth) {
            s = fm.elidedText(s, Qt::ElideMiddle, nMaxWidth);
            nWidth = fm.horizontalAdvance(s);
        }
    }
    if (nWidth < 0 && (m_nBkMode == OPAQUE || Recorder()))
        nWidth = fm.horizontalAdvance(s);
    if (Recorder()) {
        const QByteArray drawn = s.toUtf8();
        Recorder()->OnText(CTextRecord{x, y, CString(drawn.constData(), static_cast<int>(drawn.size())), nWidth,
                                       m_crText, m_crBk, m_nBkMode});
    }
    const QPoint origin(x + m_ptViewportOrg.x, y + m_ptViewportOrg.y);
    if (m_nBkMode == OPAQUE)
        m_pPainter->fillRect(QRect(origin, QSize(nWidth, fm.height())), ToQColor(m_crBk));
    m_pPainter->setPen(ToQColor(m_crText));
    m_pPainter->drawText(QPoint(origin.x(), origin.y() + fm.ascent()), s);
    return TRUE;
}

QFont CDC::Font() const { return m_pPainter ? m_pPainter->font() : DrawingFont(m_pWidget); }

CSize CDC::GetTextExtent(const CString& text) const
{
    const QFontMetrics fm(Font());
    return CSize{fm.horizontalAdvance(ToQString(text)), fm.height()};
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* pMetrics) const
{
    const QFontMetrics fm(Font());
    pMetrics->tmHeight = fm.height();
    pMetrics->tmAscent = fm.ascent();
    pMetrics->tmDescent = fm.descent();
    pMetrics->tmInternalLeading = fm.height() - fm.xHeight();
    pMetrics->tmExternalLeading = fm.leading() > 0 ? fm.leading() : 0;
    pMetrics->tmAveCharWidth = fm.averageCharWidth();
    pMetrics->tmMaxCharWidth = fm.maxWidth();
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF cr)
{
    const COLORREF old = m_crText;
    m_crText = cr;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF cr)
{
    const COLORREF old = m_crBk;
    m_crBk = cr;
    return old;
}

int CDC::SetBkMode(int nMode)
{
    const int old = m_nBkMode;
    m_nBkMode = nMode;
    return old;
}

int CDC::SetMapMode(int nMapMode)
{
    const int old = m_nMapMode;
    m_nMapMode = nMapMode;
    return old;
}

CPoint CDC::SetViewportOrg(CPoint pt)
{
    const CPoint old = m_ptViewportOrg;
    m_ptViewportOrg = pt;
    return old;
}

void CDC::DPtoLP(CPoint* pPoint) const
{
    pPoint->x -= m_ptViewportOrg.x;
    pPoint->y -= m_ptViewportOrg.y;
}

CDCPainterHolder::CDCPainterHolder(QWidget* pWidget) : m_pOwnedPainter(std::make_unique<QPainter>(pWidget)) {}
CDCPainterHolder::~CDCPainterHolder() = default;

CPaintDC::CPaintDC(CWnd* pWnd) : CDCPainterHolder(pWnd->GetWidget(AfxPlatformKey())), CDC(pWnd->GetWidget(AfxPlatformKey()), m_pOwnedPainter.get()) {}

CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* pWnd) : CDC(pWnd->GetWidget(AfxPlatformKey()), nullptr) {}
