#pragma once

#include <QScrollBar>

namespace kalvo {

// A vertical scroll bar beside a number, whose upper arrow, wheel turned up and Up key make the
// number larger. Qt's styles keep a vertical bar's minimum at the top and step its value down
// from the upper arrow, however its appearance and controls are inverted; so the bar holds
// `constant` minus the number, and the largest number stands at the top.
class UpwardScrollBar final : public QScrollBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpwardScrollBar)

public:
    // Values from `minimum` to `maximum`, which stand for the numbers from `constant - minimum`
    // down to `constant - maximum`.
    UpwardScrollBar(int constant, int minimum, int maximum, QWidget* parent);

    // The number the value stands for.
    int number() const;
    // Sets the value that stands for `number`, kept within the bar's range.
    void setNumber(int number);

protected:
    void paintEvent(QPaintEvent* event) override;

signals:
    // Follows every change of the value, also one set by the program or restored.
    void numberChanged(int number);

private:
    int m_constant;
};

} // namespace kalvo
