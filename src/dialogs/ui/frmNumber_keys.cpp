// The key handling of the numbering dialog's number boxes: digits (or the characters of the
// number system), at most six typed characters, and a minus key that toggles the sign.

#include <QKeyEvent>
#include <QLineEdit>

#include "core/number_systems.h"
#include "core/replace_text.h"
#include "dialogs/ui/frmNumber.h"

namespace kalvo {

namespace {

// The boxes take six typed characters; text the program writes (such as 16777215 for the
// typed "ffffff") may be longer.
constexpr int MaxTypedCharacters = 6;

bool wholeTextSelected(const QLineEdit& box)
{
    return box.text().isEmpty() || box.selectedText() == box.text();
}

bool roomForOneMore(const QLineEdit& box)
{
    return box.text().size() - box.selectedText().size() < MaxTypedCharacters;
}

} // namespace

bool frmNumber::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || (box != m_txtInit && box != m_txtInc && box != m_txtInitFormat))
        return ActionDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    if (event->type() == QEvent::FocusOut)
        leaveBox(box);
    if (event->type() == QEvent::KeyPress)
        return numberKey(box, *static_cast<QKeyEvent*>(event));
    return ActionDialog::eventFilter(watched, event);
}

bool frmNumber::numberKey(QLineEdit* box, const QKeyEvent& key)
{
    const QString typed = key.text();
    // Editing and moving keys, and shortcuts such as paste, keep their normal meaning.
    if (key.key() == Qt::Key_Backspace || typed.isEmpty() || typed.at(0).unicode() < 32
        || (key.modifiers() & Qt::ControlModifier))
        return false;
    if (typed == u"-") {
        const bool hexadecimal = system() == NumberSystem::Hexadecimal;
        if (!(hexadecimal && box != m_txtInc))
            toggleSign(box);
        return true;
    }
    QString character = typed.left(1);
    if (box == m_txtInitFormat) {
        if (system() == NumberSystem::LowerLetters)
            character = character.toLower();
        else if (system() == NumberSystem::UpperLetters)
            character = character.toUpper();
        if (!charSet().contains(character) || character == u"-" || !roomForOneMore(*box))
            return true;
        box->insert(character);
        return true;
    }
    return !(character.at(0).isDigit() && character.at(0).unicode() < 128 && roomForOneMore(*box));
}

void frmNumber::toggleSign(QLineEdit* box)
{
    const QString text = box->text();
    if (wholeTextSelected(*box)) {
        box->setText(QStringLiteral("-"));
    } else if (box == m_txtInitFormat) {
        box->setText(text.startsWith(u'-') ? text.sliced(1) : QStringLiteral("-") + text);
    } else {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (ok)
            box->setText(QString::number(-value));
    }
    box->end(false);
}

void frmNumber::leaveBox(QLineEdit* box)
{
    if (box == m_txtInitFormat) {
        if (m_txtInit->text().isEmpty())
            m_txtInit->setText(QStringLiteral("1"));
        return;
    }
    if (box->text().isEmpty())
        box->setText(QStringLiteral("1"));
    box->setText(replaceText(box->text(), QStringLiteral("-"), QString(), 2));
}

} // namespace kalvo
