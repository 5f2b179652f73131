#include "Accessible.h"

#include "CWnd.h"
#include "QtHost.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>

namespace {

// One item of a view, made when a reader first asks for it; it reads its view each time.
class CAccessibleItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CAccessibleItem(CQtCanvas* pCanvas, int nItem) : m_pCanvas(pCanvas), m_nItem(nItem) {}

    int Item() const { return m_nItem; }

    bool isValid() const override { return m_pCanvas && m_nItem < m_pCanvas->GetWnd()->GetAccessibleItemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_pCanvas ? m_pCanvas->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_pCanvas ? QAccessible::queryAccessibleInterface(m_pCanvas.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const CString name = m_pCanvas->GetWnd()->GetAccessibleItemName(m_nItem);
        return QString::fromUtf8(name.GetString(), name.GetLength());
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isValid() && m_pCanvas->GetWnd()->IsAccessibleItemSelected(m_nItem);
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
        if (name == toggleAction() && isValid())
            m_pCanvas->GetWnd()->PostMessage(WM_ACCDODEFAULTACTION, static_cast<WPARAM>(m_nItem));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<CQtCanvas> m_pCanvas;
    int m_nItem;
};

// A view as a list: its items are counted when asked and each one made on first demand, so a
// million lines cost nothing until a reader walks them.
class CAccessibleList : public QAccessibleWidget {
public:
    explicit CAccessibleList(CQtCanvas* pCanvas) : QAccessibleWidget(pCanvas, QAccessible::List), m_pCanvas(pCanvas) {}
    ~CAccessibleList() override
    {
        for (const auto& [nItem, id] : m_items)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return m_pCanvas->GetWnd()->GetAccessibleItemCount(); }
    QAccessibleInterface* child(int nItem) const override
    {
        if (nItem < 0 || nItem >= childCount())
            return nullptr;
        auto it = m_items.find(nItem);
        if (it == m_items.end())
            it = m_items.emplace(nItem, QAccessible::registerAccessibleInterface(new CAccessibleItem(m_pCanvas, nItem))).first;
        return QAccessible::accessibleInterface(it->second);
    }
    int indexOfChild(const QAccessibleInterface* pChild) const override
    {
        const auto* pItem = dynamic_cast<const CAccessibleItem*>(pChild);
        return pItem && pItem->isValid() && pItem->parent() == this ? pItem->Item() : -1;
    }

private:
    CQtCanvas* m_pCanvas;
    mutable std::map<int, QAccessible::Id> m_items;
};

QAccessibleInterface* Factory(const QString&, QObject* pObject)
{
    if (auto* pCanvas = dynamic_cast<CQtCanvas*>(pObject))
        return new CAccessibleList(pCanvas);
    return AfxStatusBarAccessible(pObject);
}

} // namespace

void AfxInstallAccessibility() { QAccessible::installFactory(Factory); }

void AfxAccessibleItemsChanged(QWidget* pWidget)
{
    if (!QAccessible::isActive() || !dynamic_cast<CQtCanvas*>(pWidget))
        return;
    QAccessibleEvent event(pWidget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}
