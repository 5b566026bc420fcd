#pragma once

#include "app/language.h"
#include "platform/ui/WidgetPrompt.h"

namespace kalvo::test {

// The program's own prompt service, with the language file's button captions, installed for
// its lifetime: for tests that answer the real boxes.
class ProgramPrompt final {
public:
    ProgramPrompt() { setPromptService(&m_prompt); }
    ~ProgramPrompt() { setPromptService(nullptr); }
    ProgramPrompt(const ProgramPrompt&) = delete;
    ProgramPrompt& operator=(const ProgramPrompt&) = delete;

private:
    WidgetPrompt m_prompt {[](PromptAnswer answer) { return promptButtonCaption(answer); }};
};

} // namespace kalvo::test
