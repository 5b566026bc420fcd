#include "platform/Prompt.h"

#include <QtDebug>

namespace kalvo {

namespace {

// Used only when no window system is there to ask: nobody presses a button.
class UnattendedPrompt final : public PromptService {
public:
    PromptAnswer ask(const PromptRequest& request) override
    {
        qWarning().noquote() << "Kalvo:" << request.title << "-" << request.text;
        return unansweredAnswer(request);
    }

    std::optional<QString> input(const QString& text, const QString& title, const QString&) override
    {
        qWarning().noquote() << "Kalvo:" << title << "-" << text;
        return std::nullopt;
    }

    // Nobody could press Cancel, so the wait would be endless and unseen.
    WaitOutcome wait(const QString& text, const QString& title, const std::function<bool()>&) override
    {
        qWarning().noquote() << "Kalvo:" << title << "-" << text;
        return WaitOutcome::Cancelled;
    }
};

UnattendedPrompt& unattended()
{
    static UnattendedPrompt service;
    return service;
}

PromptService* g_service = nullptr;

} // namespace

PromptAnswer unansweredAnswer(const PromptRequest& request)
{
    switch (request.buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    }
    return PromptAnswer::Cancel;
}

PromptService& prompts()
{
    return g_service ? *g_service : unattended();
}

void setPromptService(PromptService* service)
{
    g_service = service;
}

} // namespace kalvo
