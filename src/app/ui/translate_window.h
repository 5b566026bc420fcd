#pragma once

#include <QString>

namespace kalvo {

class Form;

// Gives every control of the window the text of the active language, by its name or Tag,
// then the window its caption ("Caption" of the section) and its window rule. The section
// is the window's form name when empty. Texts that are missing leave what is there.
void setLanguage(Form& form, const QString& section = {});

} // namespace kalvo
