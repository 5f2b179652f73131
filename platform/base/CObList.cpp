/*
 * Keeps a doubly linked list of object pointers whose nodes come from blocks allocated several at
 * a time. Inserting takes a node from the free list and links it between its neighbours; removing
 * unlinks it and puts it back. Head, tail, count and free list must stay in step, since all nodes
 * live in the blocks. The objects pointed to are never deleted here.
 */
#include "CObList.h"

CObList::CObList(int nBlockSize) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}

CObList::~CObList() = default;

CObList::CNode* CObList::NewNode(CNode* pPrev, CNode* pNext, CObject* pNew)
{
    if (!m_pFree) {
        // The block is kept before the free list points into it: running out of memory on the
        // way leaves the list as it was.
        m_blocks.push_back(std::make_unique_for_overwrite<CNode[]>(static_cast<std::size_t>(m_nBlockSize)));
        CNode* block = m_blocks.back().get();
        // Threading from the back hands nodes out in array order: with a block size of 3, block[0]
        // goes first and block[2] ends the free list.
        for (int i = m_nBlockSize - 1; i >= 0; --i) {
            block[i].pNext = m_pFree;
            m_pFree = &block[i];
        }
    }
    CNode* pNode = m_pFree;
    m_pFree = m_pFree->pNext;
    pNode->pPrev = pPrev;
    pNode->pNext = pNext;
    pNode->data = pNew;
    ++m_nCount;
    return pNode;
}

void CObList::FreeNode(CNode* pNode)
{
    pNode->pNext = m_pFree;
    m_pFree = pNode;
    // Removing the last element also releases the blocks, so a node must not be touched after this
    // call.
    if (--m_nCount == 0)
        RemoveAll();
}

CObject* CObList::GetNext(POSITION& rPosition) const
{
    // The position must not be null; it becomes null after the tail.
    CNode* pNode = FromPos(rPosition);
    rPosition = ToPos(pNode->pNext);
    return pNode->data;
}

CObject* CObList::GetPrev(POSITION& rPosition) const
{
    CNode* pNode = FromPos(rPosition);
    rPosition = ToPos(pNode->pPrev);
    return pNode->data;
}

POSITION CObList::AddHead(CObject* pNew)
{
    CNode* pNode = NewNode(nullptr, m_pHead, pNew);
    if (m_pHead)
        m_pHead->pPrev = pNode;
    else
        m_pTail = pNode;
    m_pHead = pNode;
    return ToPos(pNode);
}

POSITION CObList::AddTail(CObject* pNew)
{
    CNode* pNode = NewNode(m_pTail, nullptr, pNew);
    if (m_pTail)
        m_pTail->pNext = pNode;
    else
        m_pHead = pNode;
    m_pTail = pNode;
    return ToPos(pNode);
}

POSITION CObList::InsertBefore(POSITION position, CObject* pNew)
{
    if (!position)
        return AddHead(pNew);
    CNode* pOld = FromPos(position);
    CNode* pNode = NewNode(pOld->pPrev, pOld, pNew);
    if (pOld->pPrev)
        pOld->pPrev->pNext = pNode;
    else
        m_pHead = pNode;
    pOld->pPrev = pNode;
    return ToPos(pNode);
}

POSITION CObList::InsertAfter(POSITION position, CObject* pNew)
{
    if (!position)
        return AddTail(pNew);
    CNode* pOld = FromPos(position);
    CNode* pNode = NewNode(pOld, pOld->pNext, pNew);
    if (pOld->pNext)
        pOld->pNext->pPrev = pNode;
    else
        m_pTail = pNode;
    pOld->pNext = pNode;
    return ToPos(pNode);
}

POSITION CObList::FindIndex(int nIndex) const
{
    // The range check lets the walk below follow pNext without testing for null.
    if (nIndex < 0 || nIndex >= m_nCount)
        return nullptr;
    CNode* pNode = m_pHead;
    while (nIndex-- > 0)
        pNode = pNode->pNext;
    return ToPos(pNode);
}

void CObList::RemoveAt(POSITION position)
{
    CNode* pOld = FromPos(position);
    if (pOld == m_pHead)
        m_pHead = pOld->pNext;
    else
        pOld->pPrev->pNext = pOld->pNext;
    if (pOld == m_pTail)
        m_pTail = pOld->pPrev;
    else
        pOld->pNext->pPrev = pOld->pPrev;
    // Comes last because it overwrites pNext and may release the node's block.
    FreeNode(pOld);
}

void CObList::RemoveAll()
{
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
    // The free nodes live in the blocks, so this pointer must go with them.
    m_pFree = nullptr;
    m_blocks.clear();
}
