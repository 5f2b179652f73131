/*
 * Supplies the program's texts, keyed by the identifiers that its menus, toolbar and status bar
 * use. For ID_FILE_DRIVES the part before "\n" is the prompt and "Drives" is the button's name.
 * Entries such as ID_FILE_NEW have no second part, as their commands have no toolbar button.
 * IDR_MAINFRAME is the document template's identifier, not a command, so its text is not a prompt.
 */
#include "Strings.h"

#include "AfxIds.h"
#include "Resource.h"
#include "TwinlistView.h"

namespace {

// A command's string is its prompt, then after "\n" the short name its toolbar button is known by.
const CStringResource kStrings[] = {
    {IDR_MAINFRAME, "Twinlist\nTwinlist"},
    {AFX_IDS_APP_TITLE, "Twinlist"},
    {AFX_IDS_IDLEMESSAGE, "For Help, press F1"},
    {AFX_IDS_HELPMODEMESSAGE, "Select an object on which to get Help"},
    {ID_FILE_SEARCH, "Begin search for duplicate filenames on selected drives\nSearch"},
    {ID_FILE_DRIVES, "Display dialog box to select drive(s) to search\nDrives"},
    {ID_FILE_CANCELSEARCH, "Stop search for duplicate files\nCancel Search"},
    {ID_FILE_DELETEFILES, "Delete highlighted files\nDelete Files"},
    {ID_FILE_NEW, "Create a new document"},
    {ID_FILE_OPEN, "Open an existing document"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents"},
    {ID_HELP_INDEX, "List Help topics"},
    {ID_HELP_USING, "Display instructions about how to use help"},
    {ID_CONTEXT_HELP, "Display help for clicked on buttons, menus and windows"},
    {ID_HELP, "Display help for current task or command"},
    {ID_NEXT_PANE, "Switch to the next window pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard"},
    {ID_EDIT_PASTE, "Insert Clipboard contents"},
    {ID_EDIT_UNDO, "Undo the last action"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
};

} // namespace

// Returns a view of the table, not a copy; kStrings has static storage, so the span stays valid
// after the call.
std::span<const CStringResource> TwinlistStrings() { return kStrings; }
