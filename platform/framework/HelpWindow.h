#pragma once
// The help window, and the help contexts that F1 and context help ask for: a widget or menu
// action stands for a topic of the help file, found by the anchor named after its context.

#include "CString.h"
#include "Types.h"

#include <functional>

class QObject;
class QString;
class QWidget;

// The most of a help file that is shown: it is read and laid out on the window's thread, which a
// larger one would hold (256 KiB of one word took 1.9 s, 64 KiB 0.19 s; the program's own file,
// 7 KB, 6 ms).
constexpr long long kMaxHelpBytes = 64 * 1024;

enum class CHelpShown { Shown, Missing, TooLarge };

// Shows the HTML file in the one help window at the topic of the context, "0x" and the context
// in capital hex ("0x20065"); context 0, or a topic the file lacks, shows its beginning. The
// window belongs to the dialog or message box that is open, so that it takes input beside it.
// Nothing is shown of a file that is not a readable regular file, or is larger than kMaxHelpBytes.
CHelpShown AfxShowHelp(const QString& file, DWORD dwContext);

// The help context of a widget or action; a widget without one stands for its parent's.
void AfxSetHelpContext(QObject* pObject, DWORD dwContext);
DWORD AfxHelpContextOf(const QObject* pObject);

// F1 on the widget (a dialog, a message box, a menu) asks for help on the context given,
// closing any open menu first.
void AfxHelpOnF1(QWidget* pWidget, std::function<DWORD()> context);

// Where the help file of the running program is (see CWinApp::m_pszHelpFilePath).
CString AfxDefaultHelpFilePath();

// The help window's anchor for a context.
QString AfxHelpAnchor(DWORD dwContext);
