/*
 * Keeps characters that file names may not hold out of a line edit, by two paths that share one
 * test. A key press is checked before QLineEdit handles it; text that arrives otherwise is
 * inserted first and cleaned on textEdited. QLineEdit emits that signal for the user's edits but
 * not for setText, so text the program sets passes untouched and the cleaning does not call
 * itself.
 */
#include "controls/ui/NameTextBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace kalvo {

bool refusesCharacter(QChar character, NameFilter filter)
{
    switch (character.unicode()) {
    case u'\\':
    case u'/':
    case u':':
    case u'?':
    case u'*':
    case u'|':
    case u'"':
        return true;
    case u'<':
    case u'>':
        return filter != NameFilter::Placeholders;
    case u'.':
        return filter == NameFilter::Extension;
    default:
        return false;
    }
}

QString withoutRefusedCharacters(const QString& text, NameFilter filter)
{
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        if (!refusesCharacter(character, filter))
            result.append(character);
    }
    return result;
}

NameTextBox::NameTextBox(NameFilter filter, QWidget* parent)
    : QLineEdit(parent)
    , m_filter(filter)
{
    // Pasted and dropped text arrives as an edit without a key press.
    connect(this, &QLineEdit::textEdited, this, &NameTextBox::dropRefusedCharacters);
}

// One refused character drops the whole key event; accepting it keeps the key from travelling on
// to the parent widget.
void NameTextBox::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    for (const QChar character : typed) {
        if (refusesCharacter(character, m_filter)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void NameTextBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The click that brought the focus would place the cursor after this; select once it
    // is handled.
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
    else
        selectAll();
}

void NameTextBox::dropRefusedCharacters()
{
    const QString current = text();
    const QString cleaned = withoutRefusedCharacters(current, m_filter);
    if (cleaned == current)
        return;
    // setText moves the cursor to the end, so its place is worked out first: in "a:b?c" with the
    // cursor at 4, "a:b?" cleans to 2 characters, and the cursor lands at 2 in "abc".
    const int removedBeforeCursor
        = cursorPosition() - int(withoutRefusedCharacters(current.left(cursorPosition()), m_filter).size());
    const int cursor = cursorPosition() - removedBeforeCursor;
    setText(cleaned);
    setCursorPosition(cursor);
}

} // namespace kalvo
