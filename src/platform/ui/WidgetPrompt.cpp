#include "platform/ui/WidgetPrompt.h"

#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/BusyScope.h"
#include "platform/ui/WaitBox.h"

namespace kalvo {

namespace {

std::vector<PromptAnswer> answersOf(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return {PromptAnswer::Ok};
    case PromptButtons::OkCancel:
        return {PromptAnswer::Ok, PromptAnswer::Cancel};
    case PromptButtons::YesNo:
        return {PromptAnswer::Yes, PromptAnswer::No};
    case PromptButtons::YesNoCancel:
        return {PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel};
    }
    return {PromptAnswer::Ok};
}

QMessageBox::StandardButton standardButton(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon messageIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Polls every WaitPollInterval for WaitBoxDelay with the event loop running, so that windows
// repaint and timers fire; whether the poll said the wait is over. The program is busy
// meanwhile: with no box up yet to be modal, nothing else may take input or close.
bool endsUnseen(const std::function<bool()>& poll)
{
    const BusyScope busy;
    QEventLoop loop;
    bool done = false;
    QTimer polling;
    polling.setInterval(WaitPollInterval);
    QObject::connect(&polling, &QTimer::timeout, &loop, [&] {
        done = poll();
        if (done)
            loop.quit();
    });
    QTimer::singleShot(WaitBoxDelay, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    polling.start();
    loop.exec();
    return done;
}

} // namespace

WidgetPrompt::WidgetPrompt(CaptionSource captions)
    : m_captions(std::move(captions))
{ }

QString WidgetPrompt::caption(PromptAnswer answer) const
{
    return m_captions ? m_captions(answer) : QString();
}

PromptAnswer WidgetPrompt::ask(const PromptRequest& request)
{
    // The box belongs to the active window, which may go away while it waits; then the box
    // goes with it and nobody answered.
    QPointer<QMessageBox> box = new QMessageBox(messageIcon(request.icon), request.title, request.text,
        QMessageBox::NoButton, QApplication::activeWindow());
    // Messages name files, folders and tag values, which must not be read as markup.
    box->setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton*, PromptAnswer>> buttons;
    for (const PromptAnswer answer : answersOf(request.buttons)) {
        QPushButton* button = box->addButton(standardButton(answer));
        if (const QString text = caption(answer); !text.isEmpty())
            button->setText(text);
        if (answer == request.defaultAnswer)
            box->setDefaultButton(button);
        buttons.emplace_back(button, answer);
    }
    {
        // A loop that keeps the other windows from input may ask too: its box must be answerable.
        BusyExemption answerable(box);
        box->exec();
    }
    if (!box)
        return unansweredAnswer(request);
    const QAbstractButton* clicked = box->clickedButton();
    delete box;
    for (const auto& [button, answer] : buttons) {
        if (clicked == button)
            return answer;
    }
    return unansweredAnswer(request);
}

std::optional<QString> WidgetPrompt::input(const QString& text, const QString& title, const QString& proposal)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setTextValue(proposal);
    if (const QString ok = caption(PromptAnswer::Ok); !ok.isEmpty())
        dialog.setOkButtonText(ok);
    if (const QString cancel = caption(PromptAnswer::Cancel); !cancel.isEmpty())
        dialog.setCancelButtonText(cancel);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

WaitOutcome WidgetPrompt::wait(const QString& text, const QString& title, const std::function<bool()>& poll)
{
    if (endsUnseen(poll))
        return WaitOutcome::Done;
    // Done only by the poll, even when the box goes with its owner right after.
    bool done = false;
    QPointer<WaitBox> box = new WaitBox(
        text, title, caption(PromptAnswer::Cancel), [&] { return done = poll(); },
        QApplication::activeWindow());
    {
        BusyExemption answerable(box);
        box->exec();
    }
    delete box;
    return done ? WaitOutcome::Done : WaitOutcome::Cancelled;
}

} // namespace kalvo
