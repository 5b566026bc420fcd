/*
 * Asks what to do when a target file already exists, showing size and time of both files. Each
 * button stores its own ReplaceAnswer and closes the dialog as accepted, and ask() runs the dialog
 * and returns the stored answer. The "All" answers are only passed back; remembering them for
 * later files is left to the caller.
 */
#include "platform/ui/ReplaceQuestion.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/shell_texts.h"

namespace kalvo {

namespace {

// Size and modification time, so that the user can tell the two files apart.
QString describe(const QString& path)
{
    const QFileInfo info(path);
    return shellText(QStringLiteral("ReplaceDetails"),
        {QLocale().toString(info.size()),
            info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
}

} // namespace

ReplaceQuestion::ReplaceQuestion(const QString& source, const QString& target, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReplaceQuestion"));
    setWindowTitle(shellText(QStringLiteral("ReplaceCaption")));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(shellText(QStringLiteral("ReplaceText"), {target}), this);
    text->setObjectName(QStringLiteral("lblText"));
    // It names the file, which must not be read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    // The existing file is described first and the one that would replace it second, so target
    // comes before source here.
    auto* details = new QLabel(shellText(QStringLiteral("ReplaceExisting"), {describe(target)}) + u'\n'
            + shellText(QStringLiteral("ReplaceNew"), {describe(source)}),
        this);
    details->setObjectName(QStringLiteral("lblDetails"));
    layout->addWidget(details);

    auto* buttons = new QDialogButtonBox(this);
    addAnswerButton(buttons, QStringLiteral("cmdReplace"), ReplaceAnswer::Replace);
    addAnswerButton(buttons, QStringLiteral("cmdSkip"), ReplaceAnswer::Skip);
    addAnswerButton(buttons, QStringLiteral("cmdReplaceAll"), ReplaceAnswer::ReplaceAll);
    addAnswerButton(buttons, QStringLiteral("cmdSkipAll"), ReplaceAnswer::SkipAll);
    addAnswerButton(buttons, QStringLiteral("cmdCancel"), ReplaceAnswer::Cancel);
    layout->addWidget(buttons);
}

void ReplaceQuestion::addAnswerButton(QDialogButtonBox* box, const QString& name, ReplaceAnswer answer)
{
    // Cancel takes its caption from the button texts used by other dialogs; the remaining captions
    // are shell texts under the button's own name.
    const QString caption = name == u"cmdCancel" ? buttonText(name) : shellText(name);
    // With ActionRole the box emits neither accepted nor rejected, so the click handler below has
    // to close the dialog itself.
    QPushButton* button = box->addButton(caption, QDialogButtonBox::ActionRole);
    button->setObjectName(name);
    // Skipping is the harmless default: Enter never replaces a file by accident.
    button->setDefault(answer == ReplaceAnswer::Skip);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take over Enter from Skip.
    button->setAutoDefault(answer == ReplaceAnswer::Skip);
    connect(button, &QPushButton::clicked, this, [this, answer] {
        m_answer = answer;
        accept();
    });
}

ReplaceAnswer ReplaceQuestion::ask(const QString& source, const QString& target, QWidget* parent)
{
    ReplaceQuestion question(source, target, parent);
    question.exec();
    // The Cancel button also ends as accepted, with Cancel stored. A rejected result therefore
    // comes from Escape or closing the window, where no button stored an answer.
    return question.result() == QDialog::Accepted ? question.answer() : ReplaceAnswer::Cancel;
}

} // namespace kalvo
