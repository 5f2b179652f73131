/*
 * Turns member functions into plain function pointers that a static table can hold, and builds one
 * such table for a class. DECLARE_MESSAGE_MAP goes in the class; BEGIN_MESSAGE_MAP, the entries
 * and END_MESSAGE_MAP follow one another in a source file, because together they write a single
 * function body. The virtual GetMessageMap yields the table of the object's real class, and
 * pfnGetBaseMap leads from there to the base classes. Each entry holds an adapter made for its
 * handler, which casts the target and unpacks wParam and lParam.
 */
#pragma once
// Static message maps: per class a table of (message or command, kind, handler), chained to the
// base class's table.

#include "Types.h"

class CCmdTarget;
class CCmdUI;

// Command and Update entries share WM_COMMAND and the same nID, so only this kind tells running a
// command from enabling it.
enum class AfxSig {
    End,     // closes a table
    Command, // WM_COMMAND with nID: the command handler
    Update,  // WM_COMMAND with nID: the enabling handler
    Message, // any other window message
};

using AFX_PMSG = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam, CCmdUI* pCmdUI);

// The entry macros fill the fields by position, so their order here must match the braces below.
// nID is 0 in entries for messages other than WM_COMMAND.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nID;
    AfxSig nSig;
    AFX_PMSG pfn;
};

// The base is reached through a function because its table is a static local to that function,
// with no name outside it.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The class a member function pointer belongs to.
template <class>
struct AfxMemberClass;
// Matches plain member functions only: a const or noexcept handler has a different type and does
// not compile in an entry.
template <class R, class C, class... A>
struct AfxMemberClass<R (C::*)(A...)> {
    using type = C;
};
// For an inherited handler this is the base class that declares it, since that is the class in the
// pointer's type.
template <auto F>
using AfxClassOf = typename AfxMemberClass<decltype(F)>::type;

// Handler adapters: each turns the generic call into the member function's own signature.
template <auto F>
LRESULT AfxThunkCommand(CCmdTarget* p, WPARAM, LPARAM, CCmdUI*)
{
    (static_cast<AfxClassOf<F>*>(p)->*F)();
    return 0;
}

// The one adapter that passes pCmdUI on: the handler answers through that object, not through a
// result.
template <auto F>
LRESULT AfxThunkUpdate(CCmdTarget* p, WPARAM, LPARAM, CCmdUI* pCmdUI)
{
    (static_cast<AfxClassOf<F>*>(p)->*F)(pCmdUI);
    return 0;
}

// lParam holds two 16-bit values: 0x00010002 gives the handler 2 and then 1.
template <auto F>
LRESULT AfxThunkKey(CCmdTarget* p, WPARAM wParam, LPARAM lParam, CCmdUI*)
{
    (static_cast<AfxClassOf<F>*>(p)->*F)(static_cast<UINT>(wParam), static_cast<UINT>(lParam & 0xFFFF),
                                         static_cast<UINT>((lParam >> 16) & 0xFFFF));
    return 0;
}

template <auto F>
LRESULT AfxThunkMouse(CCmdTarget* p, WPARAM wParam, LPARAM lParam, CCmdUI*)
{
    (static_cast<AfxClassOf<F>*>(p)->*F)(static_cast<UINT>(wParam), CPoint{LOPARAM32(lParam), HIPARAM32(lParam)});
    return 0;
}

template <auto F>
LRESULT AfxThunkWheel(CCmdTarget* p, WPARAM wParam, LPARAM lParam, CCmdUI*)
{
    // The cast to short keeps the sign of the upper half: 0xFF880000 gives -120, where an unsigned
    // value would be 65416.
    return (static_cast<AfxClassOf<F>*>(p)->*F)(static_cast<UINT>(wParam & 0xFFFF), static_cast<short>(wParam >> 16),
                                                CPoint{LOPARAM32(lParam), HIPARAM32(lParam)});
}

template <auto F>
LRESULT AfxThunkItem(CCmdTarget* p, WPARAM wParam, LPARAM, CCmdUI*)
{
    (static_cast<AfxClassOf<F>*>(p)->*F)(static_cast<int>(wParam));
    return 0;
}

template <auto F>
LRESULT AfxThunkCreate(CCmdTarget* p, WPARAM, LPARAM lParam, CCmdUI*)
{
    // lParam carries a pointer, so the structure must live until the handler returns. The
    // handler's result goes back to the sender.
    return (static_cast<AfxClassOf<F>*>(p)->*F)(reinterpret_cast<LPCREATESTRUCT>(lParam));
}

// Leaves the class in protected access, so members declared after it need their own label. A
// derived class takes the address of GetThisMessageMap, which private access would forbid.
#define DECLARE_MESSAGE_MAP()                                                                                        \
protected:                                                                                                           \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                    \
    const AFX_MSGMAP* GetMessageMap() const override;

// GetThisMessageMap is static so that a derived map can name exactly this class's table; the
// virtual function would give the most derived one again. ThisClass goes unused when a map has no
// entries.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                       \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                  \
    {                                                                                                                \
        using ThisClass [[maybe_unused]] = theClass;                                                                 \
        using TheBaseClass = baseClass;                                                                              \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// The table's length is stored nowhere, so the End entry is what stops a search through it.
#define END_MESSAGE_MAP()                                                                                            \
    {0, 0, AfxSig::End, nullptr}                                                                                     \
    }                                                                                                                \
    ;                                                                                                                \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};                    \
    return &messageMap;                                                                                              \
    }

// Each entry brings its own comma. Handlers may be private, as their address is taken inside a
// member of the class.
#define ON_COMMAND(id, memberFxn) {WM_COMMAND, (id), AfxSig::Command, &AfxThunkCommand<&ThisClass::memberFxn>},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                          \
    {WM_COMMAND, (id), AfxSig::Update, &AfxThunkUpdate<&ThisClass::memberFxn>},
#define ON_WM_CREATE() {WM_CREATE, 0, AfxSig::Message, &AfxThunkCreate<&ThisClass::OnCreate>},
// OnClose takes no arguments, so the command adapter serves it and the message is answered with 0.
#define ON_WM_CLOSE() {WM_CLOSE, 0, AfxSig::Message, &AfxThunkCommand<&ThisClass::OnClose>},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, AfxSig::Message, &AfxThunkKey<&ThisClass::OnKeyDown>},
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, AfxSig::Message, &AfxThunkMouse<&ThisClass::OnLButtonDown>},
#define ON_WM_ACCDODEFAULTACTION()                                                                                   \
    {WM_ACCDODEFAULTACTION, 0, AfxSig::Message, &AfxThunkItem<&ThisClass::OnAccDoDefaultAction>},
#define ON_WM_MOUSEWHEEL() {WM_MOUSEWHEEL, 0, AfxSig::Message, &AfxThunkWheel<&ThisClass::OnMouseWheel>},
