#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QString>

namespace kalvo {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptIcon { None, Information, Question, Warning, Critical };
enum class PromptAnswer { Ok, Cancel, Yes, No };
// How a wait ended: its poll found the wait over, or the user cancelled it.
enum class WaitOutcome { Done, Cancelled };

// How often a wait shown in a window asks whether it is over.
inline constexpr std::chrono::milliseconds WaitPollInterval {100};

// One message box or question: its text and title come from the language file already.
struct PromptRequest final {
    QString text;
    QString title;
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
    // The button that Enter presses; each question chooses its own.
    PromptAnswer defaultAnswer = PromptAnswer::Ok;
};

// The answer of a question that ends without a button being pressed (closed by code, by its
// owner going away, or with nobody there to ask): Cancel where the question has it, the only
// button of a plain message, and No for a Yes/No question, whatever its default, because a
// Yes nobody gave may delete, rename or overwrite files.
PromptAnswer unansweredAnswer(const PromptRequest& request);

// Every message box, question and input box of the program goes through this service, so
// that tests can answer from a script and see what was asked.
class PromptService {
public:
    virtual ~PromptService() = default;
    virtual PromptAnswer ask(const PromptRequest& request) = 0;
    // The text entered, or nothing when the user cancelled.
    virtual std::optional<QString> input(const QString& text, const QString& title, const QString& proposal)
        = 0;
    // Tells the user what the program waits for, with a Cancel button, while it calls `poll`
    // every WaitPollInterval with the window system running; the wait is Done as soon as
    // `poll` returns true. Nothing may wait for something outside the program without a word
    // and a way out, but a wait that ends within a moment may pass without one.
    virtual WaitOutcome wait(const QString& text, const QString& title, const std::function<bool()>& poll)
        = 0;
};

// The installed service. Before a window system service is installed, questions get the
// answer of a question left unanswered, and input boxes and waits are cancelled; all are
// logged.
PromptService& prompts();
// Installs a service (not owned); nullptr restores the default one.
void setPromptService(PromptService* service);

} // namespace kalvo
