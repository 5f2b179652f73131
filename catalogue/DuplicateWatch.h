#pragma once
// An observer of the duplicate list: told of every entry that enters it and of the lists being
// emptied, so that whoever shows the list keeps its measures as the list grows instead of going
// over all of it.

class CFileEntry;

class CDuplicateWatch {
public:
    virtual void OnDuplicateAdded(const CFileEntry& entry) = 0;
    virtual void OnListsEmptied() = 0;

protected:
    ~CDuplicateWatch() = default;
};
