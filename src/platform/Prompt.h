#pragma once

#include <optional>

#include <QString>

namespace kalvo {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptIcon { None, Information, Question, Warning, Critical };
enum class PromptAnswer { Ok, Cancel, Yes, No };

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
};

// The installed service. Before a window system service is installed, questions get the
// answer of a question left unanswered and input boxes are cancelled; both are logged.
PromptService& prompts();
// Installs a service (not owned); nullptr restores the default one.
void setPromptService(PromptService* service);

} // namespace kalvo
