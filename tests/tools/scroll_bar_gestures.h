#pragma once

#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

namespace kalvo::test {

// What a user does to a vertical scroll bar, at the places where the style paints it.
enum class Gesture { UpperArrow, LowerArrow, WheelUp, UpKey };

// The option the bar paints itself with; QScrollBar keeps its own filler protected.
inline QStyleOptionSlider paintOption(const QScrollBar* bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return option;
}

inline QRect partRect(const QScrollBar* bar, QStyle::SubControl part)
{
    const QStyleOptionSlider option = paintOption(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// The arrow painted at the top or the bottom, whichever of the two Qt calls it.
inline QRect arrowRect(const QScrollBar* bar, bool upper)
{
    const QRect add = partRect(bar, QStyle::SC_ScrollBarAddLine);
    const QRect sub = partRect(bar, QStyle::SC_ScrollBarSubLine);
    return (add.top() < sub.top()) == upper ? add : sub;
}

// Where the style puts the slider in the groove, or that the groove has no room to move it.
enum class SliderPlace { Top, Between, Bottom, NoRoom };

inline SliderPlace sliderPlace(const QScrollBar* bar)
{
    const QRect groove = partRect(bar, QStyle::SC_ScrollBarGroove);
    const QRect slider = partRect(bar, QStyle::SC_ScrollBarSlider);
    if (groove.height() <= slider.height())
        return SliderPlace::NoRoom;
    if (qAbs(slider.top() - groove.top()) <= 1)
        return SliderPlace::Top;
    if (qAbs(slider.bottom() - groove.bottom()) <= 1)
        return SliderPlace::Bottom;
    return SliderPlace::Between;
}

// The pickers' bars are only as tall as their two arrows; stretched, a bar shows where the
// style puts its slider, which follows the value the same way at any height.
inline void stretch(QScrollBar* bar)
{
    bar->setFixedHeight(8 * bar->width());
    if (QLayout* layout = bar->window()->layout())
        layout->activate();
}

inline void perform(QScrollBar* bar, Gesture gesture)
{
    switch (gesture) {
    case Gesture::UpperArrow:
    case Gesture::LowerArrow:
        QTest::mouseClick(bar, Qt::LeftButton, {}, arrowRect(bar, gesture == Gesture::UpperArrow).center());
        return;
    case Gesture::WheelUp: {
        const QPointF at = QRectF(bar->rect()).center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, QWheelEvent::DefaultDeltasPerStep),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        return;
    }
    case Gesture::UpKey:
        // A user reaches the bar's keys with Tab.
        QVERIFY2(bar->focusPolicy() & Qt::TabFocus, "the bar takes no focus for its keys");
        QTest::keyClick(bar, Qt::Key_Up);
        return;
    }
}

// How far one gesture moves the number shown beside the bar, upward positive.
inline int numberSteps(Gesture gesture)
{
    switch (gesture) {
    case Gesture::UpperArrow:
    case Gesture::UpKey:
        return 1;
    case Gesture::LowerArrow:
        return -1;
    case Gesture::WheelUp:
        return QApplication::wheelScrollLines();
    }
    return 0;
}

inline const char* gestureName(Gesture gesture)
{
    switch (gesture) {
    case Gesture::UpperArrow:
        return "upper arrow";
    case Gesture::LowerArrow:
        return "lower arrow";
    case Gesture::WheelUp:
        return "wheel up";
    case Gesture::UpKey:
        return "Up key";
    }
    return "";
}

inline constexpr Gesture Gestures[]
    = {Gesture::UpperArrow, Gesture::LowerArrow, Gesture::WheelUp, Gesture::UpKey};

} // namespace kalvo::test
