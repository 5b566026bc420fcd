#include "controls/ui/UpwardScrollBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace kalvo {

UpwardScrollBar::UpwardScrollBar(int constant, int minimum, int maximum, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
    , m_constant(constant)
{
    setRange(minimum, maximum);
    connect(
        this, &QScrollBar::valueChanged, this, [this](int value) { emit numberChanged(m_constant - value); });
}

int UpwardScrollBar::number() const
{
    return m_constant - value();
}

void UpwardScrollBar::setNumber(int number)
{
    setValue(qBound(minimum(), m_constant - number, maximum()));
}

void UpwardScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // Qt's styles draw no focus on a scroll bar, which takes none by default; a bar that takes
    // it for its keys shows it with the frame the style draws around any focused control.
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace kalvo
