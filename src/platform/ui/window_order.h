#pragma once

class QWidget;

namespace kalvo {

// Puts a top-level window in front of or behind the others where the window system lets a
// program order its windows (X11). Under Wayland and without a screen the window stays
// where it is: the compositor decides there.
void bringWindowToFront(QWidget* window);
void sendWindowToBack(QWidget* window);

} // namespace kalvo
