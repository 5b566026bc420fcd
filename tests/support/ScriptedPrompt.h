#pragma once

#include <QList>
#include <QStringList>

#include "platform/Prompt.h"

namespace kalvo::test {

// Answers questions from a script, in order, and records what was asked; once the script
// is used up every question gets its default answer. Installed for its lifetime.
class ScriptedPrompt final : public PromptService {
public:
    explicit ScriptedPrompt(QList<PromptAnswer> answers = {})
        : m_answers(std::move(answers))
    {
        setPromptService(this);
    }
    ~ScriptedPrompt() override { setPromptService(nullptr); }
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    PromptAnswer ask(const PromptRequest& request) override
    {
        m_requests.push_back(request);
        return m_answers.isEmpty() ? request.defaultAnswer : m_answers.takeFirst();
    }

    std::optional<QString> input(const QString& text, const QString&, const QString&) override
    {
        m_inputs.push_back(text);
        return std::nullopt;
    }

    const QList<PromptRequest>& requests() const { return m_requests; }
    QStringList askedTexts() const
    {
        QStringList texts;
        for (const PromptRequest& request : m_requests)
            texts.push_back(request.text);
        return texts;
    }

private:
    QList<PromptAnswer> m_answers;
    QList<PromptRequest> m_requests;
    QStringList m_inputs;
};

} // namespace kalvo::test
