#pragma once
// Platform-internal: a window kept inside the screen it is on, its frame included.

class QWidget;

// Shrinks and moves a top-level window so that the whole of it, the title bar and borders that
// the window manager reports included, lies inside its screen's available area (the screen less
// panels). A window whose minimum size is larger keeps that size, at the area's top left.
void AfxFitToScreen(QWidget* pWindow);
