#include "Strings.h"

#include "AfxIds.h"
#include "Resource.h"
#include "TwinlistView.h"

namespace {

const CStringResource kStrings[] = {
    {IDR_MAINFRAME, "Twinlist\nTwinlist"},
    {AFX_IDS_APP_TITLE, "Twinlist"},
    {AFX_IDS_IDLEMESSAGE, "For Help, press F1"},
    {AFX_IDS_HELPMODEMESSAGE, "Select an object on which to get Help"},
    {ID_FILE_SEARCH, "Begin search for duplicate filenames on selected drives"},
    {ID_FILE_DRIVES, "Display dialog box to select drive(s) to search"},
    {ID_FILE_CANCELSEARCH, "Stop search for duplicate files"},
    {ID_FILE_DELETEFILES, "Delete highlighted files"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
};

} // namespace

std::span<const CStringResource> TwinlistStrings() { return kStrings; }
