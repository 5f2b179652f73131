#pragma once
// Where the texts of a line stand. Each column starts after the widest text of the column before
// it over the whole list, and never left of its home (Layout holds the homes and the name
// column's widest, in average character widths), so short names and small sizes stand where they
// always did. A name wider than its column is cut, keeping its beginning, its extension and where
// it differs from the names beside it. The widths grow as entries enter the list, so a paint
// measures nothing but the lines it draws and the columns stay put while the list scrolls.

#include "CDC.h"
#include "DuplicateWatch.h"
#include "FileEntryList.h"
#include "TextWidths.h"

#include <array>
#include <cstdint>
#include <memory>

class CWnd;

class CColumns : public CDuplicateWatch {
public:
    struct CLayout {
        int cxName;   // the name is cut to this width
        int xWritten;
        int xSizeEnd; // sizes end here
        int xDir;
    };

    // Measures in the font of pWnd's device contexts.
    explicit CColumns(CWnd* pWnd) : m_pWnd(pWnd) {}

    // The layout for the font of a paint's context; a font other than the one measured so far is
    // measured anew over the whole list, once.
    CLayout Layout(const CDC& dc, const TEXTMETRIC& tm, CFileEntryList& list);

    // The name of the line at pos as it fits the name column of a layout: cut where it is too
    // wide, keeping where it differs from the different names before and after it.
    CString FittedName(const CFileEntryList& list, POSITION pos, const CString& shown, const CLayout& layout);

    void OnDuplicateAdded(const CFileEntry& entry) override;
    void OnListsEmptied() override;

private:
    // The texts of a line; the last write and the size each a text of its own only where it
    // differs from the line measured before (the files of a tree are often written at one time).
    void Measure(const CFileEntry& entry);
    void MeasureFont(const CDC& dc);
    int NameWidth(const CString& strName);

    CWnd* m_pWnd;
    std::unique_ptr<CTextWidths> m_pWidths;
    std::array<double, 128> m_shownAscii{}; // each printable ASCII byte of a name as shown
    TEXTMETRIC m_tmMeasured; // the font the widths are in
    int m_cxName = 0;
    int m_cxWritten = 0;
    int m_cxSize = 0;
    WORD m_wLastDate = 0; // of the line measured before
    WORD m_wLastTime = 0;
    std::uint64_t m_lLastSize = 0;
    bool m_bMeasured = false;
};
