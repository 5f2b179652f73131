/*
 * Starts the program and routes its application-wide commands. The constructor installs the
 * strings and resources, so they are in place before InitInstance creates windows that need them.
 * InitInstance then registers the document template and opens an empty document.
 */
#include "TwinlistApp.h"

#include "AboutDlg.h"
#include "AfxIds.h"
#include "CDocTemplate.h"
#include "MainFrame.h"
#include "Resource.h"
#include "ResourceTables.h"
#include "Strings.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

BEGIN_MESSAGE_MAP(CTwinlistApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
    ON_COMMAND(ID_HELP_USING, OnHelpUsing)
    ON_COMMAND(ID_HELP, OnHelp)
    ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
    ON_COMMAND(ID_DEFAULT_HELP, OnHelpIndex)
END_MESSAGE_MAP()

CTwinlistApp::CTwinlistApp()
{
    AfxSetStringTable(TwinlistStrings());
    AfxSetResources(TwinlistResources());
}

CTwinlistApp::~CTwinlistApp() = default;

BOOL CTwinlistApp::InitInstance()
{
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    LoadStdProfileSettings();
    AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, RUNTIME_CLASS(CTwinlistDoc),
                                                        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CTwinlistView)));
    // Needs the template added above, which names the document, frame and view classes to create.
    OnFileNew();
    CTwinlistView::RestoreInterruptedDeletions();
    return TRUE;
}

void CTwinlistApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    // Returns only once the box is closed, so a local dialog object lives long enough.
    aboutDlg.DoModal();
}
