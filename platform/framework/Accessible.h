#pragma once
// Platform-internal: what screen readers read, through Qt's accessibility bridge (AT-SPI on
// Linux), of the widgets that draw their own contents: a view's items and the status bar's panes.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <map>

// Installs the accessibility of our own widgets; once per Qt application.
void AfxInstallAccessibility();

// The status bar's, made in CStatusBar.cpp, which knows its widget; null for other objects.
QAccessibleInterface* AfxStatusBarAccessible(QObject* pObject);

// A window's items may have changed (a view invalidated): readers count them again.
void AfxAccessibleItemsChanged(QWidget* pWidget);

// A part of a widget with no widget of its own (a view's item, a status bar's pane): a leaf
// under its widget's interface, known there by its index; it reads its widget each time.
class CAccessiblePart : public QAccessibleInterface {
public:
    CAccessiblePart(QWidget* pWidget, int nIndex) : m_pWidget(pWidget), m_nIndex(nIndex) {}

    int Index() const { return m_nIndex; }

    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }

protected:
    // Null once the widget is gone.
    QWidget* Widget() const { return m_pWidget.data(); }

private:
    QPointer<QWidget> m_pWidget;
    int m_nIndex;
};

// A widget whose children are parts, each made when a reader first asks for it (so a million
// items cost nothing until a reader walks them) and kept until this interface goes.
class CAccessibleWithParts : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    ~CAccessibleWithParts() override;

    QAccessibleInterface* child(int nIndex) const override;
    int indexOfChild(const QAccessibleInterface* pChild) const override;

protected:
    virtual CAccessiblePart* MakePart(int nIndex) const = 0;

private:
    mutable std::map<int, QAccessible::Id> m_parts;
};
