#pragma once
// The real program started headless: application object, main frame, status bar, view and
// document, with helpers that drive it through the message queue.

#include "CStatusBar.h"
#include "TwinlistApp.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

#include <memory>
#include <string>
#include <vector>

class CAppFixture {
public:
    CAppFixture();
    ~CAppFixture();

    CTwinlistDoc* Doc() const;
    CTwinlistView* View() const;
    CStatusBar* StatusBar() const;
    std::string Pane0() const;

    // Chooses the drives ("c\n" ...) and runs Search to its end.
    void Search(const char* drives) const;
    // Maps drive c to a directory of the host for the host's file system.
    static void MapDriveC(const std::string& directory);

    // Posts a command to the main window, as a menu item or a toolbar button would.
    void PostCommand(UINT nID) const;
    // Dispatches everything waiting, as the main loop would.
    void Pump() const;
    // Whether the route enables the command now.
    bool IsEnabled(UINT nID) const;
    // Whether the toolbar's button for the command is enabled, as the last idle update left it.
    bool ButtonEnabled(UINT nID) const;

    // The names in a list, top to bottom.
    static std::vector<std::string> Names(CFileEntryList& list);
    // The names in the catalogue, ascending (it keeps no order of its own).
    static std::vector<std::string> Names(const CNameCatalogue& catalogue);
    // Whether every line of a list stands for another path.
    static bool NoPathTwice(CFileEntryList& list);

private:
    std::unique_ptr<CTwinlistApp> m_pApp;
};
