#pragma once
// Doubly linked list of object pointers addressed by positions that stay valid while their
// element stays in the list. The list never destroys its elements: that is the owner's step.

#include "CObject.h"

#include <memory>
#include <vector>

struct __POSITION;
using POSITION = __POSITION*;

class CObList {
public:
    explicit CObList(int nBlockSize = 10);
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;
    ~CObList();

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }

    // The element at rPosition; rPosition moves to the next (or previous) element, null at the end.
    CObject* GetNext(POSITION& rPosition) const;
    CObject* GetPrev(POSITION& rPosition) const;
    CObject* GetAt(POSITION position) const { return FromPos(position)->data; }

    POSITION AddHead(CObject* pNew);
    POSITION AddTail(CObject* pNew);
    POSITION InsertBefore(POSITION position, CObject* pNew);
    POSITION InsertAfter(POSITION position, CObject* pNew);

    // Position of the element with this zero-based index; null when the index is out of range.
    POSITION FindIndex(int nIndex) const;

    void RemoveAt(POSITION position);
    void RemoveAll();

private:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        CObject* data;
    };
    static POSITION ToPos(CNode* p) { return reinterpret_cast<POSITION>(p); }
    static CNode* FromPos(POSITION p) { return reinterpret_cast<CNode*>(p); }
    CNode* NewNode(CNode* pPrev, CNode* pNext, CObject* pNew);
    void FreeNode(CNode* pNode);

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    int m_nCount = 0;
    CNode* m_pFree = nullptr;
    int m_nBlockSize;
    // Nodes are allocated a block at a time; the blocks go only when the list is emptied.
    std::vector<std::unique_ptr<CNode[]>> m_blocks;
};
