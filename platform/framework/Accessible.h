#pragma once
// Platform-internal: what screen readers read, through Qt's accessibility bridge (AT-SPI on
// Linux), of the widgets that draw their own contents: a view's items and the status bar's panes.

class QAccessibleInterface;
class QObject;
class QWidget;

// Installs the accessibility of our own widgets; once per Qt application.
void AfxInstallAccessibility();

// The status bar's, made in CStatusBar.cpp, which knows its widget; null for other objects.
QAccessibleInterface* AfxStatusBarAccessible(QObject* pObject);

// A window's items may have changed (a view invalidated): readers count them again.
void AfxAccessibleItemsChanged(QWidget* pWidget);
