#include "controls/ui/UpwardScrollBar.h"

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

} // namespace kalvo
