/*
 * Runs a file operation on the calling thread while a modal window reports its progress. run()
 * shows the window and hands the dialog itself to runFileOperation as the handler, so questions,
 * progress and the cancel check come back here as calls. The dialog never enters its own event
 * loop; progress() and cancelRequested() process pending events so that the window repaints and a
 * click on Cancel gets through. That click only sets m_cancelled, which the operation reads
 * through cancelRequested(). showFailures() then turns a finished report into a single message.
 */
#include "platform/ui/FileOperationDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "platform/ui/ReplaceQuestion.h"
#include "platform/ui/shell_texts.h"

namespace kalvo {

namespace {

// Limits the lines of the failure message, not the count it states: 13 failures give 10 lines and
// a closing line for the other 3.
constexpr int ShownFailures = 10;

QString captionKey(const FileOperationRequest& request)
{
    // Only a delete leaves the switch, because only there does deleteMode decide the caption.
    switch (request.kind) {
    case FileOperationKind::Copy:
        return QStringLiteral("CaptionCopy");
    case FileOperationKind::Move:
        return QStringLiteral("CaptionMove");
    case FileOperationKind::Delete:
        break;
    }
    return request.deleteMode == DeleteMode::Trash ? QStringLiteral("CaptionTrash")
                                                   : QStringLiteral("CaptionDelete");
}

} // namespace

FileOperationDialog::FileOperationDialog(QWidget* parent)
    : QDialog(parent)
    , m_item(new QLabel(this))
    , m_count(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new QPushButton(buttonText(QStringLiteral("cmdCancel")), this))
{
    setObjectName(QStringLiteral("frmFileOperation"));
    setWindowModality(Qt::ApplicationModal);
    m_item->setObjectName(QStringLiteral("lblItem"));
    // The path of the item at work, shown as it is written.
    m_item->setTextFormat(Qt::PlainText);
    m_item->setMinimumWidth(400);
    // A long path must not widen the window; it is shortened in the middle instead.
    m_item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_bar->setObjectName(QStringLiteral("prgProgress"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // The button takes the same path as Escape, which QDialog also sends to reject().
    connect(m_cancel, &QPushButton::clicked, this, &FileOperationDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_item);
    layout->addWidget(m_bar);
    layout->addWidget(m_count);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
}

FileOperationReport FileOperationDialog::run(const FileOperationRequest& request)
{
    setWindowTitle(shellText(captionKey(request)));
    m_cancelled = false;
    show();
    // Lets the window appear before the operation takes over the thread.
    QCoreApplication::processEvents();
    FileOperationReport report = runFileOperation(request, *this);
    hide();
    return report;
}

// QDialog::reject() is deliberately not called, since it would hide the window while the operation
// is still using it as its handler.
void FileOperationDialog::reject()
{
    // The window stays until the running item is finished; the batch stops after it.
    m_cancelled = true;
    m_cancel->setEnabled(false);
}

ReplaceAnswer FileOperationDialog::askReplace(const QString& source, const QString& target)
{
    return ReplaceQuestion::ask(source, target, this);
}

CreateFolderAnswer FileOperationDialog::askCreateFolder(const QString& folder)
{
    // Yes is the preset answer.
    PromptRequest question {shellText(QStringLiteral("CreateFolderText"), {folder}),
        shellText(QStringLiteral("CreateFolderCaption")), PromptButtons::YesNoCancel, PromptIcon::Question,
        PromptAnswer::Yes};
    switch (prompts().ask(question)) {
    case PromptAnswer::Yes:
    case PromptAnswer::Ok:
        return CreateFolderAnswer::Create;
    case PromptAnswer::No:
        return CreateFolderAnswer::Skip;
    // Cancel shares the final return, so an answer outside the listed ones would also count as
    // Cancel.
    case PromptAnswer::Cancel:
        break;
    }
    return CreateFolderAnswer::Cancel;
}

bool FileOperationDialog::confirmDelete(const QStringList& paths, DeleteMode mode)
{
    const bool one = paths.size() == 1;
    // The text key has two parts: three paths for the trash give "DeleteTrashMany" with "3" as its
    // argument, a single path deleted for good gives "DeleteForGoodOne" with the path itself.
    const QString key
        = QString(mode == DeleteMode::Trash ? "DeleteTrash" : "DeleteForGood") + (one ? "One" : "Many");
    PromptRequest question {shellText(key, {one ? paths.front() : QString::number(paths.size())}),
        shellText(QStringLiteral("DeleteCaption")), PromptButtons::YesNo,
        mode == DeleteMode::Trash ? PromptIcon::Question : PromptIcon::Warning, PromptAnswer::Yes};
    // Anything but an explicit Yes keeps the files.
    return prompts().ask(question) == PromptAnswer::Yes;
}

void FileOperationDialog::progress(int finished, int total, const QString& current)
{
    // A total of 0 makes the range 0 to 0, which Qt draws as a busy indicator instead of a
    // percentage.
    m_bar->setRange(0, total);
    m_bar->setValue(finished);
    m_count->setText(
        shellText(QStringLiteral("lblCount"), {QString::number(finished), QString::number(total)}));
    // Shortened to the label's present width, so each call fits the text anew.
    m_item->setText(m_item->fontMetrics().elidedText(current, Qt::ElideMiddle, m_item->width()));
    QCoreApplication::processEvents();
}

bool FileOperationDialog::cancelRequested()
{
    // A click still waiting in the queue is handled first, so the answer includes it.
    QCoreApplication::processEvents();
    return m_cancelled;
}

void showFailures(const FileOperationReport& report)
{
    QStringList lines;
    int failures = 0;
    for (const ItemReport& item : report.items) {
        if (item.outcome != ItemOutcome::Failed)
            continue;
        // The counter rises for every failure, even when its line is left out, because both the
        // total and the remainder are computed from it.
        if (++failures <= ShownFailures)
            lines.append(item.error.path + QStringLiteral(": ") + item.error.message);
    }
    // A batch without failures shows no message at all.
    if (failures == 0)
        return;
    if (failures > ShownFailures)
        lines.append(shellText(QStringLiteral("ErrorMore"), {QString::number(failures - ShownFailures)}));
    const QString text = shellText(QStringLiteral("ErrorText"), {QString::number(failures)})
        + QStringLiteral("\n\n") + lines.join(u'\n');
    prompts().ask(PromptRequest {text, shellText(QStringLiteral("ErrorCaption")), PromptButtons::Ok,
        PromptIcon::Critical, PromptAnswer::Ok});
}

} // namespace kalvo
