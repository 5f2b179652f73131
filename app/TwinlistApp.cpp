#include "TwinlistApp.h"

#include "AfxIds.h"
#include "CDocTemplate.h"
#include "MainFrame.h"
#include "Resource.h"
#include "Strings.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

BEGIN_MESSAGE_MAP(CTwinlistApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
END_MESSAGE_MAP()

CTwinlistApp::CTwinlistApp()
{
    AfxSetStringTable(TwinlistStrings());
}

CTwinlistApp::~CTwinlistApp() = default;

BOOL CTwinlistApp::InitInstance()
{
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, RUNTIME_CLASS(CTwinlistDoc),
                                                        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CTwinlistView)));
    OnFileNew();
    return TRUE;
}
