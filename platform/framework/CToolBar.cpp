#include "CToolBar.h"

#include "AfxIds.h"
#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "HelpWindow.h"
#include "PlatformAccess.h"
#include "QtHost.h"
#include "Resources.h"
#include "StringTable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

namespace {

// The size of one picture in the strip, where the pictures stand side by side without gaps.
constexpr int kImageWidth = 16;
constexpr int kImageHeight = 15;

// Shows the prompt while a button is held down and the idle text once it is let go.
class CPromptFilter : public QObject {
public:
    CPromptFilter(CFrameWnd* pFrame, UINT nID, QObject* pParent) : QObject(pParent), m_pFrame(pFrame), m_nID(nID) {}

protected:
    bool eventFilter(QObject* pWatched, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
            return false;
        // Only a widget's own part is asked: a button being destroyed is a plain widget by then.
        if (!static_cast<QWidget*>(pWatched)->isEnabled())
            return false;
        if (e->type() == QEvent::MouseButtonPress)
            m_pFrame->SetMessageText(AfxLoadString(m_nID).SpanExcluding("\n"));
        else if (e->type() == QEvent::MouseButtonRelease)
            m_pFrame->SetMessageText(AfxLoadString(AFX_IDS_IDLEMESSAGE));
        // The event is only watched: false lets the button handle the press or release itself.
        return false;
    }

private:
    CFrameWnd* m_pFrame;
    UINT m_nID;
};

// The enabling object of a button.
class CToolCmdUI : public CCmdUI {
public:
    CToolCmdUI(UINT nID, QToolButton* pButton) : CCmdUI(nID), m_pButton(pButton) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        // An update visits every button, so the widget is touched only where its state differs.
        if (m_pButton->isEnabled() != static_cast<bool>(bOn))
            m_pButton->setEnabled(bOn);
    }

private:
    QToolButton* m_pButton;
};

} // namespace

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    auto* pBar = new QWidget(pParentWnd->GetWidget(AfxPlatformKey()));
    auto* pLayout = new QHBoxLayout(pBar);
    pLayout->setContentsMargins(4, 2, 4, 2);
    pLayout->setSpacing(0);
    // SetButtons inserts by index in front of this stretch, which stays last and so holds the
    // buttons to the left.
    pLayout->addStretch(1);
    Dock(pParentWnd, pBar, dwStyle, nID);
    return TRUE;
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    QImage images = AfxLoadImage(AfxFindBitmap(nIDResource));
    if (images.isNull())
        return FALSE;
    m_pImages = std::make_unique<QImage>(std::move(images));
    return m_pImages->height() >= kImageHeight;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    if (!m_pImages)
        return FALSE;
    auto* pLayout = static_cast<QHBoxLayout*>(GetWidget(AfxPlatformKey())->layout());
    auto* pFrame = dynamic_cast<CFrameWnd*>(GetParent());
    int nImage = 0;
    int nSlot = 0;
    for (int i = 0; i < nIDCount; ++i) {
        const UINT nID = lpIDArray[i];
        if (nID == ID_SEPARATOR) {
            pLayout->insertSpacing(nSlot++, 8);
            continue;
        }
        auto* pButton = new QToolButton(GetWidget(AfxPlatformKey()));
        AfxSetHelpContext(pButton, HID_BASE_COMMAND + nID);
        QImage image = m_pImages->copy(nImage++ * kImageWidth, 0, kImageWidth, kImageHeight)
                           .convertToFormat(QImage::Format_RGB32);
        // The images are drawn on light grey, the button face they were made for: that grey
        // becomes the face of the buttons here. On a dark face their dark ink would not read, so
        // every other colour takes the opposite lightness, keeping its hue (dark blue turns
        // light blue, black white).
        const QColor face = pButton->palette().color(QPalette::Button);
        const bool bDarkFace = face.lightness() < pButton->palette().color(QPalette::ButtonText).lightness();
        for (int y = 0; y < image.height(); ++y) {
            auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qRed(pLine[x]) == 192 && qGreen(pLine[x]) == 192 && qBlue(pLine[x]) == 192) {
                    pLine[x] = face.rgb();
                } else if (bDarkFace) {
                    const QColor ink = QColor::fromRgb(pLine[x]).toHsl();
                    pLine[x] = QColor::fromHsl(ink.hslHue(), ink.hslSaturation(), 255 - ink.lightness()).rgb();
                }
            }
        }
        pButton->setIcon(QIcon(QPixmap::fromImage(image)));
        pButton->setIconSize(QSize(kImageWidth, kImageHeight));
        pButton->setAutoRaise(false);
        pButton->setFocusPolicy(Qt::NoFocus);
        pButton->setEnabled(false);
        // Read by screen readers: the command's short name, and its prompt.
        const CString strCommand = AfxLoadString(nID);
        const CString strPrompt = strCommand.SpanExcluding("\n");
        pButton->setAccessibleName(QString::fromUtf8(strCommand.Mid(strPrompt.GetLength() + 1).GetString()));
        pButton->setAccessibleDescription(QString::fromUtf8(strPrompt.GetString()));
        if (pFrame) {
            pButton->installEventFilter(new CPromptFilter(pFrame, nID, pButton));
            QObject::connect(pButton, &QToolButton::clicked, pButton,
                             [pFrame, nID] { pFrame->PostMessage(WM_COMMAND, nID); });
        }
        pLayout->insertWidget(nSlot++, pButton);
        m_buttons.push_back({nID, pButton});
    }
    return TRUE;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget)
{
    for (const CButton& b : m_buttons) {
        CToolCmdUI ui(b.nID, b.pButton);
        ui.DoUpdate(pTarget);
    }
}
