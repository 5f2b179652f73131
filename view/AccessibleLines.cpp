#include "LineTexts.h"
#include "TwinlistDoc.h"
#include "TwinlistView.h"

#include <string_view>

int CTwinlistView::GetAccessibleItemCount() const { return GetDocument() ? GetDocument()->m_duplicates.GetCount() : 0; }

// The line's texts in their order, parted by commas so that a reader pauses between them.
CString CTwinlistView::GetAccessibleItemName(int nItem) const
{
    // A screen reader may ask during a search: finding the line merges the lines found so far,
    // which changes the document, not this view.
    CFileEntryList& list = GetDocument()->m_duplicates;
    const CLineTexts t = MakeLineTexts(*list.GetAt(list.FindIndex(nItem)));
    const std::string_view size = t.strSize.View().substr(t.strSize.View().find_first_not_of(' '));
    const CString strSize(size.data(), static_cast<int>(size.size()));
    return t.strName + ", " + t.strWritten + ", " + strSize + ", " + t.strDir;
}

BOOL CTwinlistView::IsAccessibleItemSelected(int nItem) const
{
    CFileEntryList& list = GetDocument()->m_duplicates;
    return list.GetAt(list.FindIndex(nItem))->m_bMark != 0;
}
