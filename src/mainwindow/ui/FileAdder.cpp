#include "mainwindow/ui/FileAdder.h"

#include <QAction>
#include <QCheckBox>
#include <QScopeGuard>

#include "app/AppState.h"
#include "app/folder_path.h"
#include "app/language.h"
#include "app/product.h"
#include "app/settings_catalogue.h"
#include "controls/ui/clsMdlCommonDialog.h"
#include "filelist/open_procedure.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
#include "platform/ui/BusyScope.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

const QString ListFileFilter = QStringLiteral("m3u Playlist|*.m3u|pls Playlist|*.pls");

// The folder part of a chosen path, with its "/".
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

} // namespace

FileAdder::FileAdder(FileListStore& store, const Controls& controls, Hooks hooks)
    : m_controls(controls)
    , m_hooks(std::move(hooks))
    , m_intake(store)
{
    IntakeHooks intakeHooks;
    // The count only shows when the window gets to paint, so the label takes it then:
    // setting it per file would lay the status bar out 100,000 times for nothing.
    intakeHooks.yieldToEvents = [this] {
        showAddedCount();
        yieldToWindowSystem();
    };
    intakeHooks.showAddedCount = [this](int count) { m_addedCount = count; };
    intakeHooks.showListProgress = [this](qsizetype done, qsizetype total) {
        m_listProgress = {done, total};
    };
    intakeHooks.refreshPreview = [this] { m_hooks.refreshPreview(); };
    intakeHooks.cancelled = [this] { return cancelled(); };
    intakeHooks.showMessage = [](const QString& key, const QStringList& arguments) {
        QString text = getLngText(QStringLiteral("Messages"), key);
        for (qsizetype i = 0; i < arguments.size(); ++i)
            text.replace(u'%' + QString::number(i + 1), arguments[i]);
        prompts().ask(
            PromptRequest {text, ProductName.toString(), PromptButtons::Ok, PromptIcon::Information});
    };
    m_intake.setHooks(std::move(intakeHooks));

    connect(m_controls.allFiles, &QCheckBox::toggled, this, [this] { chkAll_Click(); });
    connect(&commonDialog(), &clsMdlCommonDialog::FileChanged, this,
        [this](const QString& path) { OpenDlg_FileChanged(path); });
}

// Adding runs busy: the hourglass shows and only "CancelAction" takes clicks while the
// loop lets window events through.
void FileAdder::run(const std::function<void()>& work)
{
    if (isBusy())
        return;
    QAction* cancel = m_controls.cancel;
    BusyScope busy;
    bool cancelRequested = false;
    m_cancel = &cancelRequested;
    const auto endRun = qScopeGuard([this] { m_cancel = nullptr; });
    setBusyCancelControl(cancel);
    cancel->setEnabled(true);
    work();
    showAddedCount();
    cancel->setEnabled(false);
    setBusyCancelControl(nullptr);
}

void FileAdder::cancel()
{
    if (m_cancel)
        *m_cancel = true;
}

void FileAdder::showAddedCount()
{
    const auto [done, total] = std::exchange(m_listProgress, {});
    if (total > 0)
        m_hooks.showStatus(getLngText(QStringLiteral("Messages"), QStringLiteral("msgListProgress"))
                               .arg(done)
                               .arg(total)
                               .arg(m_addedCount));
    else if (m_addedCount > 0)
        m_hooks.showStatus(QString::number(m_addedCount) + u' '
            + getLngText(QStringLiteral("Messages"), QStringLiteral("MsgStat02")));
    m_addedCount = 0;
}

void FileAdder::addFileToList(const QString& path)
{
    run([&] { m_intake.addFileToList(path); });
}

void FileAdder::openListFile(const QString& path)
{
    run([&] { m_intake.openListFile(path); });
}

void FileAdder::addDroppedPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    run([&] { m_intake.addPathsToList(paths); });
    m_hooks.refreshPreview();
}

void FileAdder::chkAll_Click()
{
    m_controls.subfolders->setEnabled(m_controls.allFiles->isChecked());
    if (controlTag(m_controls.openFrame) != u"NO")
        commonDialog().pSetText(m_controls.allFiles->isChecked() ? 1 : 0);
    setControlTag(m_controls.openFrame, QString());
}

// Choosing a file in the dialog switches the all-files option off without emptying the
// name the dialog has just put into its file-name box.
void FileAdder::OpenDlg_FileChanged(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    if (m_controls.allFiles->isChecked())
        setControlTag(m_controls.openFrame, QStringLiteral("NO"));
    m_controls.allFiles->setChecked(false);
}

void FileAdder::showOpenDialog(int mode)
{
    clsMdlCommonDialog& dialog = commonDialog();
    dialog.strAllFilesText = getLngText(QStringLiteral("FrmOpen"), QStringLiteral("AllFiles"));
    QList<OpenFilterItem> filters;
    if (mode == 1) {
        dialog.ControlToSetNewParent = m_controls.openFrame;
        filters = buildOpenFilterItems(
            getLngText(QStringLiteral("FrmOpen"), QStringLiteral("FilterAll")), Settings::openFilters());
        QStringList pairs;
        for (const OpenFilterItem& item : std::as_const(filters))
            pairs << item.text << item.tag;
        dialog.OpenFilter = pairs.join(u'|');
        dialog.lngFilterIndex = Settings::lastFilter();
    } else {
        dialog.OpenFilter = ListFileFilter;
    }
    dialog.OpenInitialDir = Settings::lastPath();
    if (dialog.ShowOpen(m_controls.window, mode, m_controls.allFiles->isChecked()) != 1)
        return;

    const OpenResult result = dialog.openResult();
    const QString first = result.parts.value(0);
    // A typed name of an existing file is that file, even with the all-files option on.
    const bool allFiles
        = mode == 1 && m_controls.allFiles->isChecked() && !(result.parts.size() == 1 && fileExists(first));
    QString lastPath = result.parts.size() > 1 ? addBackslash(first) : folderOf(first);
    bool cancelledRun = false;
    run([&] {
        if (allFiles) {
            const QString folder = allFilesFolder(first, dialog.strAllFilesText, result.folder);
            lastPath = folder;
            OpenWalk walk;
            const int index = dialog.lngFilterIndex;
            walk.patterns
                = index >= 1 && index <= filters.size() ? filters[index - 1].tag : QStringLiteral("*.*");
            walk.showHiddenFiles = appState().boolShowHiddenFiles;
            walk.withSubfolders = m_controls.subfolders->isChecked();
            walk.addFiles = [this](const QString& folder, const QStringList& names) {
                m_intake.addFilesOfFolder(folder, names);
                return true;
            };
            walk.folderReached = [this] { m_intake.passFolder(); };
            walk.cancelled = [this] { return cancelled(); };
            cancelledRun = !walkOpenFolder(folder, walk);
            return;
        }
        for (const QString& path : openResultPaths(result)) {
            if (mode == 2)
                m_intake.openListFile(path);
            else
                m_intake.addFileToList(path);
            if (cancelled()) {
                cancelledRun = true;
                return;
            }
        }
    });
    m_hooks.refreshPreview();
    if (cancelledRun)
        return;
    // Remembered in passing for the next open, not worth a message once the files are in;
    // a settings file that refuses writes is told when the window closes.
    (void)Settings::setLastPath(lastPath);
    (void)Settings::setLastFilter(dialog.lngFilterIndex);
}

// The chosen files, then the trees walked as the standard dialog walks its folder: while
// the program is busy, so that "CancelAction" stops the walk between folders and keeps the
// rows added so far.
void FileAdder::openPowerChoice(const PowerOpenChoice& choice)
{
    bool cancelledRun = false;
    bool offered = false;
    run([&] {
        for (const QString& path : choice.files) {
            m_intake.addFileToList(path);
            offered = true;
            if (cancelled()) {
                cancelledRun = true;
                return;
            }
        }
        for (const PowerOpenChoice::Tree& tree : choice.trees) {
            OpenWalk walk = powerTreeWalk(choice, tree, appState().boolShowHiddenFiles);
            walk.addFiles = [&](const QString& folder, const QStringList& names) {
                m_intake.addFilesOfFolder(folder, names);
                offered = true;
                return true;
            };
            walk.folderReached = [this] { m_intake.passFolder(); };
            walk.cancelled = [this] { return cancelled(); };
            if (!walkOpenFolder(tree.folder, walk)) {
                cancelledRun = true;
                return;
            }
        }
    });
    if (cancelledRun || offered)
        m_hooks.refreshPreview();
    // Remembered in passing, as after the standard dialog.
    if (offered && !cancelledRun)
        (void)Settings::setLastPath(addBackslash(choice.folder));
}

} // namespace kalvo
