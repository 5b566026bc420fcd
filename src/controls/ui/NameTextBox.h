#pragma once

#include <QLineEdit>

namespace kalvo {

// Which characters a name box refuses besides the nine that file names may not hold on the
// platform the stored settings come from (\ / : ? * < > | ").
enum class NameFilter {
    // Prefixes, suffixes, search and replacement texts, names.
    FileName,
    // An extension: "." too.
    Extension,
    // A text that may hold placeholders: "<" and ">" pass.
    Placeholders,
};

bool refusesCharacter(QChar character, NameFilter filter);
// The text without the characters the filter refuses.
QString withoutRefusedCharacters(const QString& text, NameFilter filter);

// A text box for parts of file names. It selects its whole text when it gets the focus, and
// refuses a typed or pasted character that cannot stand in a name; text the program sets
// (setText, restored values, placeholders from a menu) goes in as it is.
class NameTextBox final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameTextBox)

public:
    explicit NameTextBox(NameFilter filter, QWidget* parent = nullptr);

    NameFilter filter() const { return m_filter; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void dropRefusedCharacters();

    NameFilter m_filter;
};

} // namespace kalvo
