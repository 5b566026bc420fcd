#pragma once

#include <functional>

class QWidget;

namespace kalvo {

// Calls `renew` each time the widget's palette changes, as it does when the desktop theme is
// switched while the window is open, so that inks picked for the old backgrounds are picked
// again. The widget's palette is the new one by then. `renew` must leave that palette alone,
// or it would be called again and again.
void whenPaletteChanges(QWidget* widget, std::function<void()> renew);

} // namespace kalvo
