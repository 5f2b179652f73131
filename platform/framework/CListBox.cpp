/*
 * Answers the list box messages on top of a Qt list, so that callers of the methods and senders of
 * raw messages get the same behaviour. The CListBox methods pack their arguments into a
 * SendMessage, and WindowProc does the work on the QListWidget. Entries carry their exact bytes
 * beside the shown text, and lengths and reads use those bytes, not the characters on screen.
 */
#include "CListBox.h"

#include "FileSystem.h"
#include "PlatformAccess.h"

#include <QListWidget>

#include <cstring>

namespace {

QListWidget* List(const CWnd* pWnd) { return qobject_cast<QListWidget*>(pWnd->GetWidget(AfxPlatformKey())); }

// An entry keeps its exact bytes beside the text shown.
QListWidgetItem* MakeItem(const CString& text)
{
    // Bytes that are not valid UTF-8 change when turned into a QString, so reading the shown text
    // back could not restore them.
    auto* pItem = new QListWidgetItem(QString::fromUtf8(text.GetString(), text.GetLength()));
    pItem->setData(Qt::UserRole, QByteArray(text.GetString(), text.GetLength()));
    return pItem;
}

CString ItemText(const QListWidgetItem* pItem)
{
    const QByteArray bytes = pItem->data(Qt::UserRole).toByteArray();
    return CString(bytes.constData(), static_cast<int>(bytes.size()));
}

} // namespace

CString AfxLabelIn83Form(const CString& label)
{
    if (label.GetLength() <= 8)
        return label;
    // The drive dialog folds this text back as the part before its first dot joined to what
    // follows its ninth character: "VOLUMELA.BEL" gives "VOLUMELABEL". A label with a dot among
    // its first eight characters keeps that part, a dot, and fillers up to the ninth character
    // before the rest, so that any label folds back whole ("my.~~~~~~.disk.label").
    const int nDot = label.Find('.');
    // The head is nine characters long whatever nBase is: nBase kept, one dot, and 8 - nBase
    // fillers. For "my.disk.label" nBase is 2, giving "my", a dot and six fillers, and then
    // ".disk.label".
    const int nBase = nDot >= 0 && nDot < 8 ? nDot : 8;
    return label.Left(nBase) + "." + CString(std::string(static_cast<std::size_t>(8 - nBase), '~')) + label.Mid(nBase);
}

LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a list widget there is nothing to act on, and the base class gets the message.
    QListWidget* pList = List(this);
    if (!pList)
        return CWnd::WindowProc(message, wParam, lParam);
    // For messages that carry an index in wParam, the cast turns a widened -1 back into -1, which
    // bValid rejects. LB_DIR, LB_SETSEL and LB_GETSELITEMS put other things in wParam and do not
    // use bValid.
    const int nIndex = static_cast<int>(wParam);
    const bool bValid = nIndex >= 0 && nIndex < pList->count();
    switch (message) {
    case LB_DIR: {
        const auto attr = static_cast<UINT>(wParam);
        CFileSystem& fs = AfxGetFileSystem();
        if (attr & DDL_DRIVES) {
            // The result is the index of the last drive added, or LB_ERR when there is none; drive
            // c is listed as "[-c-]".
            int nLast = LB_ERR;
            for (char c : fs.GetDrives()) {
                pList->addItem(MakeItem(CString("[-") + CString(&c, 1) + "-]"));
                nLast = pList->count() - 1;
            }
            return nLast;
        }
        if (attr & DDL_VOLUMELABEL) {
            const char* pattern = reinterpret_cast<const char*>(lParam);
            // The pattern must have a drive letter and then a colon, as in "c:*.*"; what follows
            // the colon is not read.
            if (!pattern || std::strlen(pattern) < 2 || pattern[1] != ':')
                return LB_ERR;
            const CString label = fs.GetVolumeLabel(pattern[0]);
            if (label.IsEmpty())
                return LB_ERR;
            pList->addItem(MakeItem(AfxLabelIn83Form(label)));
            return pList->count() - 1;
        }
        return LB_ERR;
    }
    case LB_GETCOUNT:
        return pList->count();
    case LB_GETTEXTLEN:
        return bValid ? ItemText(pList->item(nIndex)).GetLength() : LB_ERR;
    case LB_GETTEXT: {
        if (!bValid)
            return LB_ERR;
        const CString text = ItemText(pList->item(nIndex));
        // The copy includes the ending zero, so the caller's buffer must hold at least the
        // LB_GETTEXTLEN result plus one byte.
        std::memcpy(reinterpret_cast<char*>(lParam), text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
        return text.GetLength();
    }
    case LB_DELETESTRING:
        if (!bValid)
            return LB_ERR;
        // takeItem gives up the list's ownership, so the item has to be deleted here.
        delete pList->takeItem(nIndex);
        return pList->count();
    case LB_INSERTSTRING: {
        // An index below zero or past the end appends: with 3 entries, both -1 and 7 insert at 3.
        const int nAt = nIndex < 0 || nIndex > pList->count() ? pList->count() : nIndex;
        pList->insertItem(nAt, MakeItem(CString(reinterpret_cast<const char*>(lParam))));
        return nAt;
    }
    case LB_SETSEL: {
        // This message has the index in lParam and the new state in wParam, so it needs its own
        // range check.
        const int nItem = static_cast<int>(lParam);
        if (nItem < 0 || nItem >= pList->count())
            return LB_ERR;
        pList->item(nItem)->setSelected(wParam != 0);
        return 0;
    }
    case LB_GETSELCOUNT:
        return static_cast<LRESULT>(pList->selectedItems().size());
    case LB_GETSELITEMS: {
        int* pOut = reinterpret_cast<int*>(lParam);
        // Here nIndex is the room in the caller's array; the selected indices come out in
        // ascending order, and the loop stops once the array is full.
        int nStored = 0;
        for (int i = 0; i < pList->count() && nStored < nIndex; ++i)
            if (pList->item(i)->isSelected())
                pOut[nStored++] = i;
        return nStored;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

int CListBox::Dir(UINT attr, const char* lpszWildCard)
{
    return static_cast<int>(SendMessage(LB_DIR, attr, reinterpret_cast<LPARAM>(lpszWildCard)));
}
// SendMessage is not const, hence the cast here and in the other const methods; the messages they
// send only read the list.
int CListBox::GetCount() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCOUNT)); }
int CListBox::GetTextLen(int nIndex) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)));
}
int CListBox::GetText(int nIndex, CString& rString) const
{
    // The length comes first so that the buffer fits the text and its ending zero; a bad index
    // stops here with rString emptied.
    const int nLength = GetTextLen(nIndex);
    if (nLength < 0) {
        rString.Empty();
        return LB_ERR;
    }
    std::string buffer(static_cast<std::size_t>(nLength) + 1, '\0');
    const_cast<CListBox*>(this)->SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer.data()));
    rString = CString(buffer.data(), nLength);
    return nLength;
}
int CListBox::DeleteString(int nIndex) { return static_cast<int>(SendMessage(LB_DELETESTRING, static_cast<WPARAM>(nIndex))); }
int CListBox::InsertString(int nIndex, const CString& text)
{
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(text.GetString())));
}
int CListBox::SetSel(int nIndex, BOOL bSelect)
{
    // The arguments change places: the state travels in wParam and the index in lParam.
    return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex));
}
int CListBox::GetSelCount() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETSELCOUNT)); }
int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const
{
    return static_cast<int>(
        const_cast<CListBox*>(this)->SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex)));
}
