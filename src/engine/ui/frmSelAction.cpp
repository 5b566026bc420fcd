/*
 * Runs one copy or move job from a modal dialog, with the tag choosing the job, the texts and the
 * settings section. showSelAction sets the tag and the context before it opens the window, and the
 * first activation uses the tag to load the stored values and show the controls of that job. OK
 * turns the controls into a CopyMoveRequest and passes it to runCopyMove, with hooks for the
 * progress window and the rename run. The outcome then decides whether the dialog stays open or
 * refreshes the preview, saves its values and unloads.
 */
#include "engine/ui/frmSelAction.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/ui/control_values.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/FileOperationDialog.h"
#include "platform/ui/shell_services.h"
#include "platform/units.h"

namespace kalvo {

namespace {

QString messages(const QString& key)
{
    return getLngText(QStringLiteral("Messages"), key);
}

// Shown while the operation runs; the progress window stays usable for its Cancel.
class WaitCursor final {
public:
    // Qt keeps override cursors on a stack, so each one set here has to be taken off exactly once;
    // a copy of this object would take off one too many.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

frmSelAction::frmSelAction()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmSelAction"))
{
    setModal(true);
    buildControls();
}

void frmSelAction::buildControls()
{
    auto* lblTargetDir = addControl(new QLabel(this), "lblTargetDir");
    // The caption is the same for every job.
    setControlTag(lblTargetDir, QStringLiteral("lblTargetDir|frmSelAction"));
    m_txtTargetPath = addControl(new QLineEdit(this), "txtTargetPath");
    // The path can't be typed: it comes from the stored values or the folder browser.
    m_txtTargetPath->setReadOnly(true);
    m_txtTargetPath->setMinimumWidth(twipsToPixels(5400));
    auto* cmdSelPath = addControl(new QPushButton(QStringLiteral("..."), this), "cmdSelPath");
    setControlTag(cmdSelPath, QStringLiteral("cmdSelPath|frmSelAction"));
    // textChanged also fires when code sets the text, which textEdited would not, so a browsed
    // folder updates the OK button too.
    connect(m_txtTargetPath, &QLineEdit::textChanged, this, [this] { txtTargetPath_Change(); });
    connect(cmdSelPath, &QPushButton::clicked, this, [this] { cmdSelPath_Click(); });

    m_frameCopy = addControl(new QGroupBox(this), "frameCopy");
    setControlTag(m_frameCopy, QStringLiteral("frameCopy|frmSelAction"));
    m_optRenOriginal = addControl(new QRadioButton(m_frameCopy), "optRenOriginal");
    m_optRenCopy = addControl(new QRadioButton(m_frameCopy), "optRenCopy");
    m_optRenBoth = addControl(new QRadioButton(m_frameCopy), "optRenBoth");
    for (QRadioButton* option : {m_optRenOriginal, m_optRenCopy, m_optRenBoth})
        setControlTag(option, option->objectName() + QStringLiteral("|frmSelAction"));
    m_optRenCopy->setChecked(true);
    auto* options = new QVBoxLayout(m_frameCopy);
    options->addWidget(m_optRenOriginal);
    options->addWidget(m_optRenCopy);
    options->addWidget(m_optRenBoth);
    m_frameCopy->hide();

    m_chkUpdateList = addControl(new QCheckBox(this), "chkUpdateList");
    // The caption is the same for copying and moving.
    setControlTag(m_chkUpdateList, QStringLiteral("chkUpdateList|frmCopyFiles"));
    m_chkUpdateList->hide();

    m_cmdOK = addControl(new QPushButton(this), "cmdOK");
    m_cmdOK->setDefault(true);
    // Stays off until txtTargetPath_Change finds an existing folder.
    m_cmdOK->setEnabled(false);
    auto* cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });

    auto* path = new QHBoxLayout;
    path->addWidget(m_txtTargetPath, 1);
    path->addWidget(cmdSelPath);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTargetDir);
    layout->addLayout(path);
    layout->addWidget(m_frameCopy);
    layout->addWidget(m_chkUpdateList);
    layout->addLayout(buttons);
    // Keeps the window at the layout's size hint, so it shrinks or grows when setUpJob hides or
    // shows the frame and the check box.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmSelAction::formLoad()
{
    // The tag is set only after the form is loaded, so everything that depends on it waits for
    // formActivate.
    setStandardButtons(*this);
}

void frmSelAction::formActivate()
{
    // The window is activated again whenever a folder browser or message above it closes. Loading
    // the stored values then would overwrite what the user has just chosen.
    if (!isFirstActivation())
        return;
    setLanguage(*this, tag());
    loadControlValues(*this, tag(), ValuesPlace::Settings);
    // Sets the OK button even if loading left the text unchanged, in which case QLineEdit sends no
    // signal.
    txtTargetPath_Change();
    // Comes after the stored values, so that the tick forced for a move wins over a saved one.
    setUpJob();
}

void frmSelAction::setUpJob()
{
    const auto job = copyMoveJob(tag());
    m_frameCopy->setVisible(job == CopyMoveJob::TakeChangesByCopy);
    // An empty optional compares unequal to every job, so without the first test an unknown tag
    // would show the check box.
    m_chkUpdateList->setVisible(job && job != CopyMoveJob::TakeChangesByCopy);
    // The box is ticked and locked, so readRequest reports updateList as true for a move.
    if (job == CopyMoveJob::MoveFiles) {
        m_chkUpdateList->setChecked(true);
        m_chkUpdateList->setEnabled(false);
    }
}

QString frmSelAction::helpContext() const
{
    return copyMoveJob(tag()) == CopyMoveJob::TakeChangesByCopy ? QStringLiteral("frmSelAction")
                                                                : QStringLiteral("frmCopyFiles");
}

void frmSelAction::txtTargetPath_Change()
{
    m_cmdOK->setEnabled(folderExists(m_txtTargetPath->text()));
}

void frmSelAction::cmdSelPath_Click()
{
    FolderBrowserOptions options;
    options.newStyle = true;
    options.includeFiles = true;
    const QString chosen
        = browseForFolder(messages(QStringLiteral("MsgText22")), m_txtTargetPath->text(), this, options);
    // An empty answer keeps the former folder.
    if (!chosen.isEmpty())
        m_txtTargetPath->setText(chosen);
}

CopyMoveRequest frmSelAction::readRequest() const
{
    CopyMoveRequest request;
    // The fallback is not reached from cmdOK_Click, which returns early on a tag without a job.
    request.job = copyMoveJob(tag()).value_or(CopyMoveJob::CopyFiles);
    request.targetFolder = m_txtTargetPath->text();
    // With neither of the first two options checked, the result is RenameCopy. The options are
    // read for every job, even while their frame is hidden.
    request.naming = m_optRenOriginal->isChecked() ? CopyNaming::RenameOriginal
        : m_optRenBoth->isChecked()                ? CopyNaming::RenameBoth
                                                   : CopyNaming::RenameCopy;
    // The index is cast unchecked, so the main window's scope order must match the values of
    // ApplyScope.
    request.scope = static_cast<ApplyScope>(m_context.applyScope);
    request.updateList = m_chkUpdateList->isChecked();
    return request;
}

void frmSelAction::showStop(const QString& key, const QStringList& names)
{
    PromptRequest stop;
    // The names go in as a block of their own: "a.txt" and "b.txt" become one line each, with two
    // line breaks before the first and after the last.
    stop.text = fillPlaceholders(
        messages(key), QStringLiteral("\n\n") + names.join(u'\n') + QStringLiteral("\n\n"));
    stop.title = messages(QStringLiteral("msgCapAttention"));
    stop.icon = PromptIcon::Critical;
    prompts().ask(stop);
}

void frmSelAction::cmdOK_Click()
{
    if (!m_context.store || !copyMoveJob(tag()))
        return;
    CopyMoveOutcome outcome;
    {
        // The inner block ends the wait cursor before any message or the failure list appears.
        WaitCursor wait;
        CopyMoveHooks hooks;
        // Each operation gets a progress window of its own, which lives until its run returns.
        hooks.runOperation = [this](const FileOperationRequest& request) {
            FileOperationDialog progress(this);
            return progress.run(request);
        };
        hooks.renameFiles = m_context.renameFiles;
        outcome = runCopyMove(*m_context.store, readRequest(), hooks);
    }
    // A refused run must carry a refusal, which is read here without a test. Returning leaves the
    // dialog open for another folder.
    if (outcome.status == CopyMoveStatus::Refused) {
        showStop(outcome.refusal->messageKey, outcome.refusal->names);
        return;
    }
    // Comes before the test for an aborted run, so failures met up to the cancel are shown as
    // well.
    showFailures(outcome.report);
    if (outcome.status == CopyMoveStatus::Aborted) {
        showStop(QStringLiteral("MsgText27"));
        return;
    }
    if (m_context.refreshPreview)
        m_context.refreshPreview();
    // Saved under the tag, so each job remembers its own values. A failure only brings a warning:
    // the run is over by then and the dialog closes anyway.
    if (auto saved = saveControlValues(*this, tag(), ValuesPlace::Settings); !saved) {
        PromptRequest note;
        note.text = fillPlaceholders(
            messages(QStringLiteral("MsgValuesNotKept")), saved.error().path, saved.error().message);
        note.title = messages(QStringLiteral("msgCapAttention"));
        note.icon = PromptIcon::Warning;
        prompts().ask(note);
    }
    unload();
}

void frmSelAction::keyPressEvent(QKeyEvent* event)
{
    // Only a bare F1 opens the help; other keys go on to QDialog, which handles Enter and Escape.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showHelpTopic(helpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSelAction::reject()
{
    // Escape and the close button arrive here and unload the form without saving its values.
    unload();
}

void showSelAction(const QString& tag, SelActionContext context, QWidget* owner)
{
    auto& dialog = FormLoader::load<frmSelAction>();
    if (owner)
        dialog.setParent(owner, dialog.windowFlags());
    // Tag and context must be in place before exec, since the first activation reads the tag just
    // once. The store in the context has to live until exec returns.
    dialog.setTag(tag);
    dialog.setContext(std::move(context));
    dialog.exec();
    FormLoader::unload<frmSelAction>();
}

} // namespace kalvo
