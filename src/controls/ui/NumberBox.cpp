/*
 * Pairs a read-only text box with a scroll bar and keeps the number in the bar alone. Reading and
 * setting go to the bar, which holds the number in reverse; its numberChanged signal brings each
 * change back to the text through showNumber.
 */
#include "controls/ui/NumberBox.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>

#include "controls/ui/UpwardScrollBar.h"
#include "platform/ui/Form.h"

namespace kalvo {

NumberBox::NumberBox(Form& form, const QString& textBoxName, const QString& scrollBarName,
    const NumberRule& rule, QWidget* parent, int index)
    : QFrame(parent)
    , m_rule(rule)
    , m_text(new QLineEdit(this))
    , m_bar(new UpwardScrollBar(rule.constant, rule.minimum, rule.maximum, this))
{
    form.addControl(m_text, textBoxName, index);
    form.addControl(m_bar, scrollBarName, index);
    m_text->setReadOnly(true);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setAlignment(Qt::AlignRight);
    const QFontMetrics metrics(m_text->font());
    m_text->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("0000")) + 12);
    m_bar->setValue(rule.start);
    m_bar->setSingleStep(1);
    m_bar->setPageStep(1);
    m_bar->setFixedSize(m_bar->sizeHint().width(), m_text->sizeHint().height());
    // Filled after the start value is set, so number() is already right (200 - 199 = 1 for
    // PositionRule), and before the connection below, so a design text stays until the value
    // changes.
    const QString design = QString::fromUtf16(rule.designText);
    m_text->setText(design.isEmpty() ? QString::number(number()) : design);
    connect(m_bar, &UpwardScrollBar::numberChanged, this, &NumberBox::showNumber);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Defined here because the conversion to QScrollBar needs the full UpwardScrollBar type, which the
// header only declares.
QScrollBar* NumberBox::scrollBar() const
{
    return m_bar;
}

int NumberBox::number() const
{
    return m_bar->number();
}

// With PathLengthRule, 10 would need the value 247; the bar stops at 237 and the number becomes
// 20.
void NumberBox::setNumber(int number)
{
    m_bar->setNumber(number);
}

void NumberBox::showNumber(int number)
{
    m_text->setText(QString::number(number));
}

} // namespace kalvo
