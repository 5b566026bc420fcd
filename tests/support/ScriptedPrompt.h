#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Prompt.h"

namespace kalvo::test {

// A prompt service for tests: answers questions and input boxes from lists given in
// advance and records every request. A question beyond the list gets its default answer,
// an input box beyond the list is cancelled; both are still recorded, so tests see them.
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

    PromptAnswer ask(const PromptRequest& request) override
    {
        asked.push_back(request);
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

private:
    std::deque<PromptAnswer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
};

} // namespace kalvo::test
