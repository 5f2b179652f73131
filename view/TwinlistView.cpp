/*
 * Routes menu commands and window messages to the view's handlers, and ends the document's link to
 * the view's columns on destruction. New and Open have only a shared update handler here.
 */
#include "TwinlistView.h"

#include "AfxIds.h"
#include "TwinlistDoc.h"

IMPLEMENT_DYNCREATE(CTwinlistView)

BEGIN_MESSAGE_MAP(CTwinlistView, CScrollView)
    ON_COMMAND(ID_FILE_DRIVES, OnDrives)
    ON_UPDATE_COMMAND_UI(ID_FILE_DRIVES, OnUpdateDrives)
    ON_COMMAND(ID_FILE_SEARCH, OnSearch)
    ON_UPDATE_COMMAND_UI(ID_FILE_SEARCH, OnUpdateSearch)
    ON_UPDATE_COMMAND_UI(ID_FILE_CANCELSEARCH, OnUpdateCancelSearch)
    ON_COMMAND(ID_FILE_CANCELSEARCH, OnCancelSearch)
    ON_UPDATE_COMMAND_UI(ID_FILE_DELETEFILES, OnUpdateDeleteFiles)
    ON_COMMAND(ID_FILE_DELETEFILES, OnDeleteFiles)
    ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateFileNewOrOpen)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateFileNewOrOpen)
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_ACCDODEFAULTACTION()
END_MESSAGE_MAP()

CTwinlistView::CTwinlistView() = default;
CTwinlistView::~CTwinlistView()
{
    // The columns die with the view, so the document must not keep pointing at them; a pointer to
    // another watcher is left alone.
    if (GetDocument() && GetDocument()->m_pWatch == &m_columns)
        GetDocument()->m_pWatch = nullptr;
}
