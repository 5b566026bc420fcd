#pragma once

#include <QPointer>

class QObject;
class QWidget;

namespace kalvo {

// Marks the program busy for its lifetime: the pointer shows the hourglass and, while
// window events are let through (yieldToWindowSystem), no input reaches any window but the
// controls allowed to act during the loop, and no window closes. So no command, second
// refresh or close can run inside a loop that yields. Scopes nest; the outermost one ends
// the busy state.
class BusyScope final {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// Lets a window and everything in it take input, and close, while the program is busy, for
// its lifetime: a box that the busy loop itself shows and the user must be able to answer,
// such as a wait with a Cancel button. The pointer is the arrow meanwhile.
class BusyExemption final {
public:
    explicit BusyExemption(QWidget* window);
    ~BusyExemption();
    BusyExemption(const BusyExemption&) = delete;
    BusyExemption& operator=(const BusyExemption&) = delete;

private:
    QPointer<QWidget> m_window;
    bool m_arrow = false;
};

// True while a BusyScope lives.
bool isBusy();

// Lets the window system process pending events, at most once in 40 ms (more often only
// costs repaints). Inside a BusyScope only the allowed controls take input; outside one it
// simply processes events.
void yieldToWindowSystem();

// The control (a widget, or an action shown on a toolbar) that takes clicks while the
// program is busy, such as the "CancelAction" button; nullptr for none.
void setBusyCancelControl(QObject* control);

} // namespace kalvo
