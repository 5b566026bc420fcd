// The main window's open commands (the standard open dialog with its all-files frame, the
// Power open dialog, list files), the options dialog and the help.

#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QToolBar>

#include "app/AppState.h"
#include "app/folder_path.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "app/ui/frmOptions.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "controls/ui/clsMdlCommonDialog.h"
#include "mainwindow/ui/FrmOpen.h"
#include "platform/file_system.h"
#include "platform/ui/BusyScope.h"

namespace kalvo {

namespace {

const QString ListFileFilter = QStringLiteral("m3u Playlist|*.m3u|pls Playlist|*.pls");

// The folder part of a chosen path, with its "/".
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

} // namespace

void frmMain::wireOpenCommands()
{
    auto on = [this](const char* name, void (frmMain::*handler)()) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, handler] {
            if (!isBusy())
                (this->*handler)();
        });
    };
    on("mnuOpenFile", &frmMain::mnuOpenFile_Click);
    on("mnuOpenFromList", &frmMain::mnuOpenFromList_Click);
    on("mnuOptions", &frmMain::mnuOptions_Click);
    on("mnuHelpContent", &frmMain::mnuHelpContent_Click);
    connect(m_chkAll, &QCheckBox::toggled, this, [this] { chkAll_Click(); });
    connect(&commonDialog(), &clsMdlCommonDialog::FileChanged, this,
        [this](const QString& path) { OpenDlg_FileChanged(path); });

    OptionsHooks& hooks = optionsHooks();
    hooks.openButtonTag = [this] { return controlTag(button(m_btnBarMain, QStringLiteral("OpenFile"))); };
    hooks.setOpenButtonTag = [this](const QString& tag) {
        setControlTag(button(m_btnBarMain, QStringLiteral("OpenFile")), tag);
    };
    hooks.setExpertMode = [this](bool on) {
        appState().boolExpertMode = on;
        setExpertMode();
    };
    hooks.translateMainWindow = [this] {
        setLanguage(*this);
        setLngalt();
        reopenAssistant();
    };
}

void frmMain::mnuOpenFile_Click()
{
    setDropDownToolTip(QStringLiteral("OpenFile"), QStringLiteral("mnuOpenFile"));
    if (controlTag(button(m_btnBarMain, QStringLiteral("OpenFile"))) == u"OpenFile2")
        showPowerOpenDialog(this);
    else
        showOpenDialog(1);
}

void frmMain::mnuOpenFromList_Click()
{
    showOpenDialog(2);
}

void frmMain::mnuOptions_Click()
{
    showOptionsDialog(this);
}

void frmMain::mnuHelpContent_Click()
{
    showHelpTopic(QString());
}

// F1 that no control of the window used, the list's among them, opens the window's topic.
void frmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showHelpTopic(helpContext());
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void frmMain::chkAll_Click()
{
    m_chkSub->setEnabled(m_chkAll->isChecked());
    QWidget* frame = controls().get<QWidget>(QStringLiteral("FrameOpenDialog"));
    if (controlTag(frame) != u"NO")
        commonDialog().pSetText(m_chkAll->isChecked() ? 1 : 0);
    setControlTag(frame, QString());
}

// Choosing a file in the dialog switches the all-files option off without emptying the
// name the dialog has just put into its file-name box.
void frmMain::OpenDlg_FileChanged(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    if (m_chkAll->isChecked())
        setControlTag(controls().find(QStringLiteral("FrameOpenDialog")), QStringLiteral("NO"));
    m_chkAll->setChecked(false);
}

void frmMain::showOpenDialog(int mode)
{
    clsMdlCommonDialog& dialog = commonDialog();
    dialog.strAllFilesText = getLngText(QStringLiteral("FrmOpen"), QStringLiteral("AllFiles"));
    QList<OpenFilterItem> filters;
    if (mode == 1) {
        dialog.ControlToSetNewParent = controls().get<QWidget>(QStringLiteral("FrameOpenDialog"));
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
    if (dialog.ShowOpen(this, mode, m_chkAll->isChecked()) != 1)
        return;

    const OpenResult result = dialog.openResult();
    const QString first = result.parts.value(0);
    // A typed name of an existing file is that file, even with the all-files option on.
    const bool allFiles
        = mode == 1 && m_chkAll->isChecked() && !(result.parts.size() == 1 && fileExists(first));
    QString lastPath = result.parts.size() > 1 ? addBackslash(first) : folderOf(first);
    bool cancelled = false;
    runIntake([&] {
        if (allFiles) {
            const QString folder = allFilesFolder(first, dialog.strAllFilesText, result.folder);
            lastPath = folder;
            OpenWalk walk;
            const int index = dialog.lngFilterIndex;
            walk.patterns
                = index >= 1 && index <= filters.size() ? filters[index - 1].tag : QStringLiteral("*.*");
            walk.showHiddenFiles = appState().boolShowHiddenFiles;
            walk.withSubfolders = m_chkSub->isChecked();
            walk.addFiles = [this](const QString& folder, const QStringList& names) {
                m_intake.addFilesOfFolder(folder, names);
                return true;
            };
            walk.folderReached = [this] { m_intake.passFolder(); };
            walk.cancelled = [this] { return intakeCancelled(); };
            cancelled = !walkOpenFolder(folder, walk);
            return;
        }
        for (const QString& path : openResultPaths(result)) {
            if (mode == 2)
                m_intake.openListFile(path);
            else
                m_intake.addFileToList(path);
            if (intakeCancelled()) {
                cancelled = true;
                return;
            }
        }
    });
    refreshPreview();
    if (cancelled)
        return;
    // Remembered in passing for the next open, not worth a message once the files are in;
    // a settings file that refuses writes is told when the window closes.
    (void)Settings::setLastPath(lastPath);
    (void)Settings::setLastFilter(dialog.lngFilterIndex);
}

// The chosen files, then the trees walked as the standard dialog walks its folder: while
// the program is busy, so that "CancelAction" stops the walk between folders and keeps the
// rows added so far.
void frmMain::openPowerChoice(const PowerOpenChoice& choice)
{
    bool cancelled = false;
    bool offered = false;
    runIntake([&] {
        for (const QString& path : choice.files) {
            m_intake.addFileToList(path);
            offered = true;
            if (intakeCancelled()) {
                cancelled = true;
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
            walk.cancelled = [this] { return intakeCancelled(); };
            if (!walkOpenFolder(tree.folder, walk)) {
                cancelled = true;
                return;
            }
        }
    });
    if (cancelled || offered)
        refreshPreview();
    // Remembered in passing, as after the standard dialog.
    if (offered && !cancelled)
        (void)Settings::setLastPath(addBackslash(choice.folder));
}

} // namespace kalvo
