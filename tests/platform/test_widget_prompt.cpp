/*
 * Drives the program's message, input and wait boxes the way a user would and checks what the
 * callers get back. Each prompt call blocks in its own event loop, so a test first hands whenShown
 * the action to perform and then makes the call. The action runs inside that loop and reports
 * through variables captured by reference, which the test compares after the call returns.
 * BusyScope stands for a program at work, and WaitPatience keeps a box that cannot be ended from
 * blocking the run.
 */
#include <functional>
#include <optional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/ui/BusyScope.h"
#include "platform/ui/WidgetPrompt.h"

using namespace kalvo;

namespace {

// Handed to the prompt as its source of captions. An empty string means that there is none for
// this button.
QString germanCaption(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Ok:
        return QStringLiteral("Gut");
    case PromptAnswer::Cancel:
        return QStringLiteral("Abbrechen");
    case PromptAnswer::Yes:
        return QStringLiteral("&Ja");
    case PromptAnswer::No:
        return QString(); // missing: the desktop's own caption stays
    }
    return {};
}

// Runs `act` on the modal window once it is shown: at once for a message or an input box,
// after its delay for a wait box. It stops looking after a while: a window that never shows
// fails its test's own checks.
void whenShown(std::function<void(QWidget*)> act)
{
    // The timer has no owner and removes itself once it is done. The lambda holds copies, as this
    // function returns before the first tick; what `act` captures by reference must outlive the
    // prompt call that follows.
    auto* looking = new QTimer;
    looking->setInterval(5);
    const QDeadlineTimer patience(15000);
    QObject::connect(looking, &QTimer::timeout, [looking, act, patience] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && !patience.hasExpired())
            return;
        // Stopped before `act` runs: an action that spins the event loop would otherwise be
        // started again on the same window 5 ms later.
        looking->stop();
        looking->deleteLater();
        if (modal)
            act(modal);
    });
    looking->start();
}

// Counts the wait boxes shown while it lives.
class ShownWaitBoxes final : public QObject {
public:
    // A filter on the application object sees the events of all objects in its thread, so boxes
    // created later are counted too.
    ShownWaitBoxes() { qApp->installEventFilter(this); }
    ~ShownWaitBoxes() override { qApp->removeEventFilter(this); }

    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == u"WaitBox")
            ++m_count;
        // The event is only observed and goes on to its receiver.
        return false;
    }

private:
    int m_count = 0;
};

// A wait box that takes no input, nor closes, would wait for ever: it is taken away instead
// after a while, and the test fails.
class WaitPatience final {
public:
    WaitPatience()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_expired = true;
            // Deleting the box ends the blocked call, and deleting a null pointer does nothing
            // when no box is open. Tests check expired() afterwards, since the result alone might
            // look like a cancel.
            delete QApplication::activeModalWidget();
        });
        m_timer.start(10000);
    }

    bool expired() const { return m_expired; }

private:
    QTimer m_timer;
    bool m_expired = false;
};

QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts.append(button->text());
    // The order of the buttons depends on the desktop's style, so the texts are sorted.
    texts.sort();
    return texts;
}

} // namespace

class TestWidgetPrompt final : public QObject {
    Q_OBJECT

private slots:
    void asksWithLanguageCaptionsAndTheRequestedDefault()
    {
        WidgetPrompt prompt(germanCaption);
        QStringList texts;
        QString defaultText;
        QString title;
        whenShown([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // The macro returns from the lambda only, not from the test; the values gathered here
            // are therefore compared after ask() has returned.
            QVERIFY(box);
            texts = buttonTexts(box);
            defaultText = box->defaultButton()->text();
            title = box->windowTitle();
            // Yes is pressed while Cancel is the default, so the answer cannot come from the
            // default.
            box->button(QMessageBox::Yes)->click();
        });
        const PromptAnswer answer = prompt.ask({"Stop the recording?", "Script", PromptButtons::YesNoCancel,
            PromptIcon::Question, PromptAnswer::Cancel});
        QCOMPARE(answer, PromptAnswer::Yes);
        QCOMPARE(title, QString("Script"));
        QCOMPARE(defaultText, QString("Abbrechen"));
        QCOMPARE(texts.size(), 3);
        QVERIFY(texts.contains("&Ja") && texts.contains("Abbrechen"));
        // The caption source has nothing for No; its button must show the desktop's text and not a
        // blank.
        QVERIFY(!texts.contains(QString()));
    }

    void answersCancelWhenTheBoxIsClosedByEscape()
    {
        WidgetPrompt prompt(germanCaption);
        // The default is Ok here, so Cancel can only come from the way the box was closed.
        whenShown([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QCOMPARE(prompt.ask({"Go on?", "", PromptButtons::OkCancel, PromptIcon::None, PromptAnswer::Ok}),
            PromptAnswer::Cancel);
    }

    void aYesNoQuestionEndedWithoutAButtonSaysNo_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("rejected by code") << "reject";
        QTest::newRow("ended by code with a result") << "done";
        QTest::newRow("its window goes away") << "owner";
    }

    // A delete question defaults to Yes; only a pressed Yes may delete.
    void aYesNoQuestionEndedWithoutAButtonSaysNo()
    {
        QFETCH(QString, ending);
        // A plain pointer, because one of the endings deletes the window while the question is
        // still open.
        auto* owner = new QWidget;
        owner->show();
        QApplication::setActiveWindow(owner);
        // The question is asked only when this window is truly active, so the outcome does not
        // hang on how fast the desktop reacts.
        QVERIFY(QTest::qWaitForWindowActive(owner));
        WidgetPrompt prompt(germanCaption);
        whenShown([&](QWidget* modal) {
            if (ending == u"owner")
                delete owner;
            else if (ending == u"done")
                qobject_cast<QDialog*>(modal)->done(QMessageBox::Yes);
            else
                qobject_cast<QDialog*>(modal)->reject();
        });
        QCOMPARE(prompt.ask({"Delete 3 files?", "Delete", PromptButtons::YesNo, PromptIcon::Warning,
                     PromptAnswer::Yes}),
            PromptAnswer::No);
        // The "owner" ending has already deleted the window inside the question's loop.
        if (ending != u"owner")
            delete owner;
    }

    void withoutAWindowSystemNobodyAnswersYes_data()
    {
        QTest::addColumn<PromptButtons>("buttons");
        QTest::addColumn<PromptAnswer>("expected");
        QTest::newRow("a message is acknowledged") << PromptButtons::Ok << PromptAnswer::Ok;
        QTest::newRow("ok or cancel cancels") << PromptButtons::OkCancel << PromptAnswer::Cancel;
        QTest::newRow("yes or no says no") << PromptButtons::YesNo << PromptAnswer::No;
        QTest::newRow("yes, no or cancel cancels") << PromptButtons::YesNoCancel << PromptAnswer::Cancel;
    }

    void withoutAWindowSystemNobodyAnswersYes()
    {
        QFETCH(PromptButtons, buttons);
        QFETCH(PromptAnswer, expected);
        // With no service set, prompts() must still answer by itself and without showing a box.
        setPromptService(nullptr);
        // The request names the agreeing answer as its default, so a fallback that just returned
        // the default would fail. Asked with OkCancel and Ok, for example, it must answer Cancel.
        const PromptAnswer given = buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel
            ? PromptAnswer::Ok
            : PromptAnswer::Yes;
        QCOMPARE(
            prompts().ask({"Delete the files?", "Delete", buttons, PromptIcon::Warning, given}), expected);
    }

    // A loop that keeps every other window from input may have something to tell: its box
    // still takes the user's answer, or the program would wait on it for ever.
    void aQuestionAskedWhileTheProgramIsBusyTakesAClick()
    {
        WidgetPrompt prompt(germanCaption);
        const BusyScope busy;
        const WaitPatience patience;
        whenShown([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            // A mouse event is delivered through the application, where a block on input could
            // stop it. Calling click() would go straight to the button and prove nothing.
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        QCOMPARE(prompt.ask({"Go on?", "", PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No}),
            PromptAnswer::Yes);
        QVERIFY(!patience.expired());
    }

    // The tests read these strings in parts: "busy" at the start puts the wait inside a BusyScope,
    // and the last word says how it ends.
    void aWaitEndsByItselfOnceItsPollSaysSoOrWhenTheUserCancels_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<WaitOutcome>("expected");
        QTest::newRow("its poll succeeds") << "poll" << WaitOutcome::Done;
        QTest::newRow("Cancel pressed") << "cancel" << WaitOutcome::Cancelled;
        // The wait comes up inside a loop that keeps every other window from input and from
        // closing.
        QTest::newRow("its poll succeeds while the program is busy") << "busy poll" << WaitOutcome::Done;
        QTest::newRow("Cancel pressed while the program is busy") << "busy cancel" << WaitOutcome::Cancelled;
        QTest::newRow("Esc while the program is busy") << "busy escape" << WaitOutcome::Cancelled;
    }

    void aWaitEndsByItselfOnceItsPollSaysSoOrWhenTheUserCancels()
    {
        QFETCH(QString, ending);
        QFETCH(WaitOutcome, expected);
        WidgetPrompt prompt(germanCaption);
        // Optional, so that the scope is entered only in the busy rows and still lasts until the
        // test returns.
        std::optional<BusyScope> busy;
        if (ending.startsWith(u"busy"))
            busy.emplace();
        int polls = 0;
        int pollsWhenShown = -1;
        // Counts each call and succeeds on the first one after the box was seen. If 4 polls had
        // been made by then, the fifth returns true, as 5 > 4. Until then pollsWhenShown is -1 and
        // the answer stays false, as it does throughout for the cancel and escape endings.
        const auto poll
            = [&] { return ++polls > pollsWhenShown && pollsWhenShown >= 0 && ending.endsWith(u"poll"); };
        const WaitPatience patience;
        QString text;
        QString caption;
        whenShown([&](QWidget* modal) {
            pollsWhenShown = polls;
            QCOMPARE(modal->objectName(), QString("WaitBox"));
            text = modal->findChild<QLabel*>("lblWait")->text();
            auto* cancel = modal->findChild<QPushButton*>("cmdCancel");
            caption = cancel->text();
            if (ending.endsWith(u"cancel"))
                QTest::mouseClick(cancel, Qt::LeftButton);
            else if (ending.endsWith(u"escape"))
                QTest::keyClick(modal, Qt::Key_Escape);
        });

        QCOMPARE(prompt.wait("Waiting for the other one...", "Kalvo", poll), expected);
        QCOMPARE(text, QString("Waiting for the other one..."));
        QCOMPARE(caption, QString("Abbrechen"));
        QVERIFY(!patience.expired());
        // The first success ends the wait: exactly one poll follows the sighting of the box.
        if (ending.endsWith(u"poll"))
            QCOMPARE(polls, pollsWhenShown + 1);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void aWaitWhosePollSucceedsWithinTheDelayShowsNoBox_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("idle") << false;
        QTest::newRow("while the program is busy") << true;
    }

    // Two Kalvos at work overlap for moments: the other one lets go within the delay, and the
    // box never flashes up. The program goes on meanwhile.
    void aWaitWhosePollSucceedsWithinTheDelayShowsNoBox()
    {
        QFETCH(bool, busy);
        WidgetPrompt prompt(germanCaption);
        std::optional<BusyScope> busyScope;
        if (busy)
            busyScope.emplace();
        const ShownWaitBoxes shown;
        int polls = 0;
        int pollsWhenATimerRan = -1;
        // A timer that fires as soon as events are handled. It shows whether the wait keeps the
        // event loop running, and from which poll on.
        QTimer::singleShot(0, &shown, [&] { pollsWhenATimerRan = polls; });

        // The third poll succeeds, which has to happen before the delay for the box is over.
        QCOMPARE(prompt.wait("Waiting for the other one...", "Kalvo", [&] { return ++polls == 3; }),
            WaitOutcome::Done);
        QCOMPARE(polls, 3);
        QCOMPARE(shown.count(), 0);
        // 0 means that events were handled before the first poll; -1 would mean that the timer had
        // not run at all.
        QCOMPARE(pollsWhenATimerRan, 0);
    }

    void aWaitWhosePollStaysFalseShowsItsBoxOnceTheDelayIsOver()
    {
        WidgetPrompt prompt(germanCaption);
        const WaitPatience patience;
        const ShownWaitBoxes shown;
        int polls = 0;
        int pollsBeforeTheBox = -1;
        qint64 shownAfter = -1;
        QElapsedTimer clock;
        whenShown([&](QWidget* box) {
            // The box is looked for every 5 ms, so the time may be a little late but not too
            // early, and the lower bound below holds.
            shownAfter = clock.elapsed();
            pollsBeforeTheBox = polls;
            QTest::mouseClick(box->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        });
        clock.start();

        // The count rises from 1 and is not below zero, so this poll counts its calls without
        // succeeding.
        QCOMPARE(prompt.wait("Waiting for the other one...", "Kalvo", [&] { return ++polls < 0; }),
            WaitOutcome::Cancelled);
        QVERIFY(!patience.expired());
        QCOMPARE(shown.count(), 1);
        QVERIFY2(shownAfter >= WaitBoxDelay.count(), qPrintable(QString::number(shownAfter)));
        // The wait must have polled during the delay already, not only once the box was up.
        QVERIFY(pollsBeforeTheBox > 0);
    }

    void returnAndSpaceLeaveAWaitWaitingWhileEscAClickAndClosingCancelIt_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("busy");
        QTest::newRow("Esc") << "escape" << false;
        QTest::newRow("Esc while the program is busy") << "escape" << true;
        QTest::newRow("a click on Cancel") << "click" << false;
        QTest::newRow("the box closed") << "close" << false;
    }

    // The box comes up on its own while the user types in another window: keys that press a
    // focused or default button must not reach its Cancel, even after a Tab.
    void returnAndSpaceLeaveAWaitWaitingWhileEscAClickAndClosingCancelIt()
    {
        QFETCH(QString, ending);
        QFETCH(bool, busy);
        WidgetPrompt prompt(germanCaption);
        std::optional<BusyScope> busyScope;
        if (busy)
            busyScope.emplace();
        const WaitPatience patience;
        QStringList stillWaiting;
        whenShown([&](QWidget* box) {
            // Keys are sent to the window and passed on to whatever has the focus, so the box must
            // be active first.
            QVERIFY(QTest::qWaitForWindowActive(box));
            // After Return, Enter and Space, Tab tries to move the focus to Cancel, and Space and
            // Return are then tried again.
            for (const Qt::Key key :
                {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return}) {
                QTest::keyClick(box->windowHandle(), key);
                // Only keys that left the box open are noted, so the list compared below shows
                // which key closed it, if one did.
                if (box->isVisible())
                    stillWaiting.push_back(QKeySequence(key).toString());
            }
            if (ending == u"escape")
                QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
            else if (ending == u"click")
                QTest::mouseClick(box->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
            else
                box->close();
        });

        // The poll stays false, so the wait can end only through the box or through the patience
        // timer, which the next check rules out.
        QCOMPARE(prompt.wait("Waiting for the other one...", "Kalvo", [] { return false; }),
            WaitOutcome::Cancelled);
        QVERIFY(!patience.expired());
        QCOMPARE(stillWaiting, (QStringList {"Return", "Enter", "Space", "Tab", "Space", "Return"}));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void withoutAWindowSystemAWaitIsCancelledAtOnceAndLogged()
    {
        setPromptService(nullptr);
        int polls = 0;
        // Qt Test fails the test if this exact warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "Kalvo: Kalvo - Waiting for the other one...");
        // The poll would succeed at its first call, yet the wait must be cancelled without asking
        // it.
        QCOMPARE(prompts().wait("Waiting for the other one...", "Kalvo", [&] { return ++polls > 0; }),
            WaitOutcome::Cancelled);
        QCOMPARE(polls, 0);
    }

    void returnsTheEnteredTextOrNothing()
    {
        WidgetPrompt prompt(germanCaption);
        QString proposal;
        whenShown([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            proposal = dialog->textValue();
            QCOMPARE(dialog->okButtonText(), QString("Gut"));
            dialog->setTextValue("My script");
            dialog->accept();
        });
        QCOMPARE(
            prompt.input("Name of the script:", "Script", "2024-05-04"), std::optional<QString>("My script"));
        QCOMPARE(proposal, QString("2024-05-04"));

        // Rejecting the dialog gives no value at all, which callers can tell apart from an empty
        // text.
        whenShown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QCOMPARE(prompt.input("Name:", "Script", "x"), std::nullopt);
    }
};

// Widgets need a full QApplication, which this macro creates, unlike the guiless one.
QTEST_MAIN(TestWidgetPrompt)
#include "test_widget_prompt.moc"
