#pragma once

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace kalvo::test {

inline QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

// Presses Tab, or Shift+Tab, where the focus is, as a user at the keyboard does.
inline void pressTab(bool forward = true)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
}

// Tabs from the window's first focus until `name` has it; false when a whole round of the
// window's Tab stops passes it by.
inline bool tabTo(const QString& name, int stops = 60)
{
    for (int i = 0; i < stops && focusName() != name; ++i)
        pressTab();
    return focusName() == name;
}

// The names of the controls that Tab, or Shift+Tab, stops at, `count` presses on from the
// control that has the focus.
inline QStringList tabStops(int count, bool forward)
{
    QStringList stops;
    for (int i = 0; i < count; ++i) {
        pressTab(forward);
        stops << focusName();
    }
    return stops;
}

// The Tab stops a round takes from `cycle`'s first entry: forward, the rest of the cycle and
// the first again; backward, the same the other way round.
inline QStringList roundFromFirst(QStringList cycle, bool forward)
{
    if (!forward)
        std::reverse(cycle.begin() + 1, cycle.end());
    cycle << cycle.takeFirst();
    return cycle;
}

inline QImage look(QWidget* widget)
{
    return widget->grab().toImage();
}

} // namespace kalvo::test
