/*
 * Runs the application inside a test and drives it by posted commands. The constructor performs
 * InitInstance, and the accessors then reach the view, document and status bar through the main
 * window, so they need that window to exist. PostCommand only queues a command; nothing happens
 * until Pump dispatches it, and Search does both.
 */
#include "AppFixture.h"

#include "AfxIds.h"
#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "DriveMap.h"
#include "MainFrame.h"
#include "PlatformAccess.h"

#include <QToolButton>

#include <set>

CAppFixture::CAppFixture() : m_pApp(std::make_unique<CTwinlistApp>())
{
    m_pApp->m_pszAppName = "Twinlist";
    m_pApp->InitInstance();
    AfxProcessNativeEvents(); // the window is shown and exposed
}

CAppFixture::~CAppFixture()
{
    // Nothing of one test may reach the next.
    MSG msg;
    // Messages still queued are taken out and dropped, not dispatched, so no handler runs just
    // before ExitInstance.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    m_pApp->ExitInstance();
}

CTwinlistDoc* CAppFixture::Doc() const { return View()->GetDocument(); }

CTwinlistView* CAppFixture::View() const
{
    // Both casts are unchecked: the main window must be a CFrameWnd and its active view a
    // CTwinlistView.
    return static_cast<CTwinlistView*>(static_cast<CFrameWnd*>(m_pApp->m_pMainWnd)->GetActiveView());
}

CStatusBar* CAppFixture::StatusBar() const
{
    return dynamic_cast<CStatusBar*>(m_pApp->m_pMainWnd->GetDescendantWindow(AFX_IDW_STATUS_BAR));
}

std::string CAppFixture::Pane0() const { return std::string(StatusBar()->GetPaneText(0).View()); }

void CAppFixture::Search(const char* drives) const
{
    // Set before posting, because the search reads m_strDrives while Pump is dispatching the
    // command.
    Doc()->m_strDrives = drives;
    Doc()->m_bDrivesChosen = TRUE;
    PostCommand(ID_FILE_SEARCH);
    Pump();
}

void CAppFixture::MapDriveC(const std::string& directory)
{
    CDriveMap map;
    map.Set('c', CString(directory));
    AfxSetDriveMap(map);
}

void CAppFixture::PostCommand(UINT nID) const { m_pApp->m_pMainWnd->PostMessage(WM_COMMAND, nID); }

void CAppFixture::Pump() const { m_pApp->PumpWaitingMessages(); }

bool CAppFixture::IsEnabled(UINT nID) const
{
    CCmdUI ui(nID);
    ui.DoUpdate(m_pApp->m_pMainWnd);
    return ui.IsEnabled();
}

bool CAppFixture::ButtonEnabled(UINT nID) const
{
    for (const auto& b : static_cast<CMainFrame*>(m_pApp->m_pMainWnd)->m_wndToolBar.GetButtons(AfxPlatformKey()))
        if (b.nID == nID)
            return b.pButton->isEnabled();
    // A command without a toolbar button also gives false, the same answer as a disabled button.
    return false;
}

std::vector<std::string> CAppFixture::Names(CFileEntryList& list)
{
    std::vector<std::string> names;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        names.emplace_back(list.GetNext(pos)->m_strName.View());
    return names;
}

std::vector<std::string> CAppFixture::Names(const CNameCatalogue& catalogue)
{
    std::vector<std::string> names;
    catalogue.ForEach([&](const CFileEntry& e) { names.emplace_back(e.m_strName.View()); });
    std::sort(names.begin(), names.end());
    return names;
}

bool CAppFixture::NoPathTwice(CFileEntryList& list)
{
    std::set<std::string> paths;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const CFileEntry* e = list.GetNext(pos);
        if (!paths.insert(std::string((e->m_strDir + e->m_strName).View())).second)
            return false;
    }
    return true;
}
