/*
 * Gives screen readers a list view of a canvas that draws its own items. Qt calls the factory when
 * it needs an interface for an object, and a canvas gets a list whose items are made on request
 * and registered with Qt under ids the list keeps. Items hold only an index and ask the window
 * afresh for count, name and selection, while an action travels back to the window as a posted
 * message.
 */
#include "Accessible.h"

#include "CWnd.h"
#include "QtHost.h"

#include <QWindow>

QWindow* CAccessiblePart::window() const { return m_pWidget ? m_pWidget->window()->windowHandle() : nullptr; }

QAccessibleInterface* CAccessiblePart::parent() const
{
    return m_pWidget ? QAccessible::queryAccessibleInterface(m_pWidget.data()) : nullptr;
}

CAccessibleWithParts::~CAccessibleWithParts()
{
    // Parts have no QObject whose end would make Qt drop them, so the list deletes them by id.
    for (const auto& [nIndex, id] : m_parts)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* CAccessibleWithParts::child(int nIndex) const
{
    // The count is taken anew here. If part 7 was made and the view shrinks to 5 items, child(7)
    // is null, yet the part stays in the map and is handed out again once the view regrows.
    if (nIndex < 0 || nIndex >= childCount())
        return nullptr;
    auto it = m_parts.find(nIndex);
    if (it == m_parts.end())
        it = m_parts.emplace(nIndex, QAccessible::registerAccessibleInterface(MakePart(nIndex))).first;
    return QAccessible::accessibleInterface(it->second);
}

int CAccessibleWithParts::indexOfChild(const QAccessibleInterface* pChild) const
{
    const auto* pPart = dynamic_cast<const CAccessiblePart*>(pChild);
    // Comparing pointers works because parent() asks Qt for the widget's interface, which Qt
    // caches.
    return pPart && pPart->isValid() && pPart->parent() == this ? pPart->Index() : -1;
}

namespace {

// One item of a view.
class CAccessibleItem : public CAccessiblePart, public QAccessibleActionInterface {
public:
    using CAccessiblePart::CAccessiblePart;

    // Widget() must be tested first, as Wnd() dereferences it.
    bool isValid() const override { return Widget() && Index() < Wnd()->GetAccessibleItemCount(); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const CString name = Wnd()->GetAccessibleItemName(Index());
        return QString::fromUtf8(name.GetString(), name.GetLength());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isValid() && Wnd()->IsAccessibleItemSelected(Index());
        s.invalid = !isValid();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    // Through the queue, as a click: the view handles one message at a time, also in a search.
    void doAction(const QString& name) override
    {
        // The index is checked now but used later, when the message is taken from the queue and
        // the items may have changed.
        if (name == toggleAction() && isValid())
            Wnd()->PostMessage(WM_ACCDODEFAULTACTION, static_cast<WPARAM>(Index()));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because CAccessibleList makes these items and passes its canvas. Callers make
    // sure that the widget still exists.
    CWnd* Wnd() const { return static_cast<CQtCanvas*>(Widget())->GetWnd(); }
};

// A view as a list: its items are counted when asked.
class CAccessibleList : public CAccessibleWithParts {
public:
    explicit CAccessibleList(CQtCanvas* pCanvas) : CAccessibleWithParts(pCanvas, QAccessible::List), m_pCanvas(pCanvas) {}

    int childCount() const override { return m_pCanvas->GetWnd()->GetAccessibleItemCount(); }

protected:
    CAccessiblePart* MakePart(int nIndex) const override { return new CAccessibleItem(m_pCanvas, nIndex); }

private:
    CQtCanvas* m_pCanvas;
};

QAccessibleInterface* Factory(const QString&, QObject* pObject)
{
    // A null result lets Qt go on to its other factories.
    if (auto* pCanvas = dynamic_cast<CQtCanvas*>(pObject))
        return new CAccessibleList(pCanvas);
    return AfxStatusBarAccessible(pObject);
}

} // namespace

void AfxInstallAccessibility() { QAccessible::installFactory(Factory); }

void AfxAccessibleItemsChanged(QWidget* pWidget)
{
    // With no reader active, frequent invalidations cost just this test.
    if (!QAccessible::isActive() || !dynamic_cast<CQtCanvas*>(pWidget))
        return;
    QAccessibleEvent event(pWidget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}
