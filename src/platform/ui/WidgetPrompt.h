#pragma once

#include <chrono>
#include <functional>

#include "platform/Prompt.h"

class QWidget;

namespace kalvo {

// How long a wait goes on unseen before its box comes up: two Kalvos at work overlap for
// moments, and a box that came and went at each of them would only flash.
inline constexpr std::chrono::milliseconds WaitBoxDelay {500};

// The prompt service of the running program: message boxes and input boxes over the
// active window, with button captions from the language file.
class WidgetPrompt final : public PromptService {
public:
    // The caption of each button; an empty caption (no language file yet) keeps the
    // desktop's own.
    using CaptionSource = std::function<QString(PromptAnswer)>;

    explicit WidgetPrompt(CaptionSource captions);

    PromptAnswer ask(const PromptRequest& request) override;
    std::optional<QString> input(const QString& text, const QString& title, const QString& proposal) override;
    // Polls unseen for WaitBoxDelay, then shows the wait box over the active window; the box
    // takes input even while the program is busy.
    WaitOutcome wait(const QString& text, const QString& title, const std::function<bool()>& poll) override;

private:
    QString caption(PromptAnswer answer) const;

    CaptionSource m_captions;
};

} // namespace kalvo
