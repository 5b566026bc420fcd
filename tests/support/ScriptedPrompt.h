#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include "platform/Prompt.h"

namespace kalvo::test {

// How a scripted wait ends: cancelled at once, or polled (the event loop running between
// polls) until its poll says it is over.
enum class WaitScript { Cancel, UntilDone };

// A prompt service for tests: answers questions, input boxes and waits from lists given in
// advance and records every request. A question beyond the list gets its default answer,
// an input box beyond the list is cancelled and a wait beyond the list goes as `laterWaits`
// says (cancelled, as nobody answered); all are still recorded, so tests see them.
// Installed for its lifetime.
class ScriptedPrompt final : public PromptService {
public:
    struct Input {
        QString text;
        QString title;
        QString proposal;
    };

    explicit ScriptedPrompt(QList<PromptAnswer> answers = {})
        : m_answers(answers.begin(), answers.end())
    {
        setPromptService(this);
    }
    ~ScriptedPrompt() override { setPromptService(nullptr); }
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    void answer(PromptAnswer next) { m_answers.push_back(next); }
    void enter(std::optional<QString> next) { m_inputs.push_back(std::move(next)); }
    void answerWait(WaitScript next) { m_waitAnswers.push_back(next); }

    PromptAnswer ask(const PromptRequest& request) override
    {
        asked.push_back(request);
        if (whenAsked)
            whenAsked();
        if (m_answers.empty())
            return request.defaultAnswer;
        const PromptAnswer next = m_answers.front();
        m_answers.pop_front();
        return next;
    }

    std::optional<QString> input(const QString& text, const QString& title, const QString& proposal) override
    {
        inputs.push_back({text, title, proposal});
        if (m_inputs.empty())
            return std::nullopt;
        std::optional<QString> next = m_inputs.front();
        m_inputs.pop_front();
        return next;
    }

    // A wait polled until done gives up, cancelled, after this long: a poll that never
    // succeeds fails its test instead of hanging it.
    WaitOutcome wait(const QString& text, const QString& title, const std::function<bool()>& poll) override
    {
        waits.push_back({text, title});
        if (whenWaiting)
            whenWaiting();
        WaitScript next = laterWaits;
        if (!m_waitAnswers.empty()) {
            next = m_waitAnswers.front();
            m_waitAnswers.pop_front();
        }
        if (next == WaitScript::Cancel)
            return WaitOutcome::Cancelled;
        const QDeadlineTimer deadline(30000);
        while (!poll()) {
            if (deadline.hasExpired())
                return WaitOutcome::Cancelled;
            QTest::qWait(5);
        }
        return WaitOutcome::Done;
    }

    const std::vector<PromptRequest>& requests() const { return asked; }
    QStringList askedTexts() const
    {
        QStringList texts;
        for (const PromptRequest& request : asked)
            texts.push_back(request.text);
        return texts;
    }

    std::vector<PromptRequest> asked;
    std::vector<Input> inputs;
    // The text and title of every wait.
    std::vector<std::pair<QString, QString>> waits;
    // Runs as each wait starts, before it is answered: a test lets the holder go there.
    std::function<void()> whenWaiting;
    // Runs as each question is asked, before it is answered: a test looks at the files then.
    std::function<void()> whenAsked;
    WaitScript laterWaits = WaitScript::Cancel;

private:
    std::deque<PromptAnswer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<WaitScript> m_waitAnswers;
};

} // namespace kalvo::test
