#include "platform/ui/WaitBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Prompt.h"

namespace kalvo {

WaitBox::WaitBox(const QString& text, const QString& title, const QString& cancelCaption,
    std::function<bool()> poll, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_poll(std::move(poll))
{
    setObjectName(QStringLiteral("WaitBox"));
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("lblWait"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    // A bar that keeps moving shows that the program waits rather than hangs.
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("barWait"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    if (!cancelCaption.isEmpty())
        cancel->setText(cancelCaption);
    // The box comes up by itself while the user may be typing elsewhere: a Return or Space
    // meant for another window must not cancel the run. Esc, a click and closing the box do.
    cancel->setAutoDefault(false);
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 50);

    m_timer.setInterval(WaitPollInterval);
    connect(&m_timer, &QTimer::timeout, this, &WaitBox::pollOnce);
    m_timer.start();
}

void WaitBox::pollOnce()
{
    if (!m_poll())
        return;
    m_timer.stop();
    accept();
}

} // namespace kalvo
