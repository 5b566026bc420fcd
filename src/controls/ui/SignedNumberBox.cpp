/*
 * Filters keys so that a line edit holds a signed whole number, and tidies the text when the focus
 * leaves. The key handler decides what reaches QLineEdit; the two static functions work out the
 * new text from their arguments alone and touch no box.
 */
#include "controls/ui/SignedNumberBox.h"

#include <QKeyEvent>
#include <QTimer>

namespace kalvo::detail {

SignedNumberBox::SignedNumberBox(int maxTyped, QWidget* parent)
    : QLineEdit(parent)
    , m_maxTyped(maxTyped)
{ }

// Keeps the first character whatever it is: "-5-3" becomes "-53" and "5-3" becomes "53".
QString SignedNumberBox::tidied(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("1");
    QString rest = text.mid(1);
    return text.left(1) + rest.remove(u'-');
}

QString SignedNumberBox::withTurnedSign(const QString& text, bool allSelected)
{
    if (allSelected || text.isEmpty())
        return QStringLiteral("-");
    // Text that is no whole number, such as a lone "-", stays as it is; "5" becomes "-5" and "-5"
    // becomes "5".
    bool number = false;
    text.toLongLong(&number);
    if (!number)
        return text;
    return text.startsWith(u'-') ? text.mid(1) : u'-' + text;
}

void SignedNumberBox::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Backspace carries a control character as its text, so the last rule below would swallow it.
    if (event->key() == Qt::Key_Backspace) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (typed == u"-") {
        const bool allSelected = selectedText().size() == text().size();
        setText(withTurnedSign(text(), allSelected));
        setCursorPosition(int(text().size()));
        return;
    }
    const bool digit = typed.size() == 1 && typed[0] >= u'0' && typed[0] <= u'9';
    // Selected characters count as free, since the digit replaces them: with a limit of 4, "1234"
    // with "23" selected leaves room for 2. A "-" takes up room as well.
    const int room = m_maxTyped - int(text().size()) + int(selectedText().size());
    if (digit && room > 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Keys that type nothing (the caret keys, Tab) keep their work; pasting would bring in
    // characters no key may type.
    if (typed.isEmpty() && !event->matches(QKeySequence::Paste))
        QLineEdit::keyPressEvent(event);
}

void SignedNumberBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Deferred because a mouse press that brings the focus places the cursor after this handler.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void SignedNumberBox::focusOutEvent(QFocusEvent* event)
{
    // Tidied before the base class runs, because that emits editingFinished and its receivers
    // should read the final text.
    setText(tidied(text()));
    QLineEdit::focusOutEvent(event);
}

} // namespace kalvo::detail
