/*
 * Holds the program's menu, shortcuts, dialogs and images as constant tables and hands them out
 * together. Small tables nest in larger ones, items in popups and popups in a menu, so the inner
 * ones come first. IDR_MAINFRAME can name a menu, a shortcut table, a bitmap and an icon at once
 * because each kind has its own table.
 */
#include "ResourceTables.h"

#include "AfxIds.h"
#include "DrivesDlg.h"
#include "Images.h"
#include "Resource.h"
#include "TwinlistView.h"

namespace {

// The text after \t is only a label: the key works through kAccelerators, so a new shortcut needs
// both. The letter after & picks the item in the open menu and must differ within it: here D, S,
// C, e, x.
const CMenuItemResource kFileItems[] = {
    {"&Drives...\tCtrl+D", ID_FILE_DRIVES},
    {"&Search...\tCtrl+S", ID_FILE_SEARCH},
    {"&Cancel Search...\tCtrl+C", ID_FILE_CANCELSEARCH},
    {"D&elete Files...\tCtrl+E", ID_FILE_DELETEFILES},
    {nullptr, 0},
    {"E&xit", ID_APP_EXIT},
};
const CMenuItemResource kHelpItems[] = {
    {"&About Twinlist...", ID_APP_ABOUT},
};
const CMenuPopupResource kPopups[] = {
    {"&File", kFileItems},
    {"&Help", kHelpItems},
};
const CMenuResource kMenus[] = {{IDR_MAINFRAME, kPopups}};

// With FVIRTKEY the key is a virtual-key code, so letters stand in upper case: 'c' would be the
// code of numpad 3.
constexpr BYTE kVirt = FVIRTKEY | FNOINVERT;
// The first entry that matches a key wins: Ctrl+C stands twice and its first entry takes it.
const ACCEL kAccelerators[] = {
    {kVirt | FCONTROL, 'C', ID_EDIT_COPY},
    {kVirt | FCONTROL, 'C', ID_FILE_CANCELSEARCH},
    {kVirt | FCONTROL, 'D', ID_FILE_DRIVES},
    {kVirt | FCONTROL, 'E', ID_FILE_DELETEFILES},
    {kVirt | FCONTROL, 'N', ID_FILE_NEW},
    {kVirt | FCONTROL, 'O', ID_FILE_OPEN},
    {kVirt | FCONTROL, 'S', ID_FILE_SEARCH},
    {kVirt | FCONTROL, 'V', ID_EDIT_PASTE},
    {kVirt | FALT, VK_BACK, ID_EDIT_UNDO},
    {kVirt | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {kVirt, VK_F1, ID_HELP},
    {kVirt | FSHIFT, VK_F1, ID_CONTEXT_HELP},
    {kVirt, VK_F6, ID_NEXT_PANE},
    {kVirt | FSHIFT, VK_F6, ID_PREV_PANE},
    {kVirt | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {kVirt | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {kVirt | FCONTROL, 'X', ID_EDIT_CUT},
    {kVirt | FCONTROL, 'Z', ID_EDIT_UNDO},
};
const CAcceleratorResource kAcceleratorTables[] = {{IDR_MAINFRAME, kAccelerators}};

const CDialogItemResource kAboutItems[] = {
    {CControlKind::Icon, -1, nullptr, 11, 17, 18, 20, IDR_MAINFRAME},
    {CControlKind::LText, -1, "Twinlist Version 1.5", 40, 10, 119, 8},
    {CControlKind::LText, -1, "Free software under the MIT licence", 40, 22, 130, 8},
    {CControlKind::DefPushButton, IDOK, "OK", 176, 6, 32, 14},
};
// The list ends at 9 + 115 = 124 and the buttons run from 131 to 181, inside the dialog's width of
// 185.
const CDialogItemResource kDrivesItems[] = {
    {CControlKind::ListBox, IDC_DRIVELIST, "Drives", 9, 9, 115, 30},
    {CControlKind::DefPushButton, IDOK, "OK", 131, 9, 50, 14},
    {CControlKind::PushButton, IDCANCEL, "Cancel", 131, 25, 50, 14},
};
const CDialogResource kDialogs[] = {
    {IDD_ABOUTBOX, "About Twinlist - Twinlist", "MS Sans Serif", 8, 34, 22, 0, 0, kAboutItems},
    {IDD_DRIVES, "Select Drives", "MS Sans Serif", 8, 0, 0, 185, 44, kDrivesItems},
};

const CImageResource kBitmaps[] = {{IDR_MAINFRAME, kToolbarBmp}};
const CImageResource kIcons[] = {{IDR_MAINFRAME, kTwinlistIco}};

} // namespace

CResourceTables TwinlistResources()
{
    return CResourceTables{kMenus, kAcceleratorTables, kDialogs, kBitmaps, kIcons};
}
