// The commands of the main window that open another window: the renaming dialogs, the
// history, the about window and the manual edit of one row.

#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QSet>

#include "app/language.h"
#include "app/ui/frmAutoUpdate.h"
#include "app/ui/frmInfo.h"
#include "app/update_check.h"
#include "dialogs/ui/ActionDialog.h"
#include "dialogs/ui/frmDateTime.h"
#include "dialogs/ui/frmFileExtension.h"
#include "dialogs/ui/frmInsert.h"
#include "dialogs/ui/frmMove.h"
#include "dialogs/ui/frmNameStructure.h"
#include "dialogs/ui/frmNumber.h"
#include "dialogs/ui/frmPrefixSuffix.h"
#include "dialogs/ui/frmRenumber.h"
#include "dialogs/ui/frmReplace.h"
#include "dialogs/ui/frmTrim.h"
#include "dialogs/ui/frmULCase.h"
#include "engine/apply_scope.h"
#include "engine/name_structure_expander.h"
#include "engine/ui/FrmHistory.h"
#include "engine/ui/frmEditMan.h"
#include "mainwindow/ui/FileListView.h"
#include "media/ui/frmID3Data.h"
#include "platform/Prompt.h"
#include "platform/ui/BusyScope.h"
#include "tools/ui/frmFileList.h"
#include "tools/ui/frmFindDuplications.h"
#include "tools/ui/frmNewNamesFromFile.h"
#include "tools/ui/frmSynchronize.h"

namespace kalvo {

// The menu reaches this command through wireWindowCommands and the toolbar through
// runMainToolbarWindow. The commands mnuRename01 to mnuRename10 differ only in the dialog class
// they name. None of them tests for a running task; on the menu route the connection does that.
void frmMain::mnuRename01_Click()
{
    showActionDialog<frmNumber>();
}

void frmMain::mnuRename02_Click()
{
    showActionDialog<frmRenumber>();
}

void frmMain::mnuRename03_Click()
{
    showActionDialog<frmFileExtension>();
}

void frmMain::mnuRename04_Click()
{
    showActionDialog<frmULCase>();
}

void frmMain::mnuRename05_Click()
{
    showActionDialog<frmPrefixSuffix>();
}

void frmMain::mnuRename06_Click()
{
    showActionDialog<frmReplace>();
}

void frmMain::mnuRename07_Click()
{
    showActionDialog<frmInsert>();
}

void frmMain::mnuRename10_Click()
{
    showActionDialog<frmTrim>();
}

void frmMain::mnuRename08_Click()
{
    showActionDialog<frmMove>();
}

void frmMain::mnuRename09_Click()
{
    showActionDialog<frmDateTime>();
}

void frmMain::mnuRenameStructure_Click()
{
    // This dialog is loaded, shown and unloaded here instead of through showActionDialog. exec()
    // returns once the dialog is closed, so the unload comes after its use, and the reference must
    // not be used from then on.
    auto& dialog = FormLoader::load<frmNameStructure>();
    keepOverActiveWindow(dialog);
    dialog.exec();
    FormLoader::unload<frmNameStructure>();
}

void frmMain::mnuHistory_Click()
{
    showHistory(this);
}

void frmMain::mnuInfo_Click()
{
    showAboutWindow(this);
}

// The installer replaces the program's files, so it starts only once the program has
// closed through its usual questions; a Cancel there keeps the program and starts nothing.
void frmMain::mnuUpdate_Click()
{
    // An empty result means there is no installer to start. It is tested first, so the closing
    // questions appear only when there is one; close() returns false when the user keeps the
    // window open.
    const QString installer = showUpdateCheck(this);
    if (installer.isEmpty() || !close())
        return;
    // The window has already closed at this point, so a failed start is reported in a message and
    // the program still ends.
    if (!startInstaller(installer)) {
        prompts().ask(PromptRequest {
            getLngText(QStringLiteral("Messages"), QStringLiteral("msgInstallerNotStarted"), installer),
            getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention")), PromptButtons::Ok,
            PromptIcon::Warning});
    }
    // Reached whether or not the installer started, so the program does not run on without its
    // main window.
    QCoreApplication::quit();
}

void frmMain::mnuFindDuplications_Click()
{
    showFindDuplications(this);
}

void frmMain::mnuNewNamesFromFile_Click()
{
    showNewNamesFromFile(this);
}

void frmMain::mnuSyncFolders_Click()
{
    showSynchronize(this);
}

void frmMain::mnuFileList_Click()
{
    // The three list commands open the same window and differ in the export mode they pass.
    showFileList(ExportMode::FileList, this);
}

void frmMain::mnuMP3List_Click()
{
    showFileList(ExportMode::MP3List, this);
}

void frmMain::mnuEXIFList_Click()
{
    showFileList(ExportMode::EXIFList, this);
}

// The popup menu runs the click handling of the row it opens over, so the selected row is
// the clicked one.
void frmMain::mnuEditMan_Click()
{
    // The callback lets the edit window have the preview redrawn without knowing this class. The
    // selected row is read once, when the command runs.
    showEditMan(
        m_store, m_list->selectedRow(), [this] { refreshPreview(); }, this);
}

void frmMain::mnuID3Data1_Click()
{
    // The number is the editor mode, handed on unchanged to showID3Editor; the two tag commands
    // differ in nothing else.
    openID3Editor(1);
}

void frmMain::mnuID3Data2_Click()
{
    openID3Editor(2);
}

// The tag editor works on the rows of the apply scope, each path once, and starts at the
// selected row.
void frmMain::openID3Editor(int mode)
{
    ID3EditorFiles files;
    // The position in the scope list is cast straight to the enum, so the list's entries must keep
    // the order of the ApplyScope values.
    const auto scope = static_cast<ApplyScope>(applyScopeIndex());
    const int selected = m_list->selectedRow();
    QSet<QString> taken;
    for (int i = 0; i < m_store.rowCount(); ++i) {
        const QString& path = m_store.row(i).key();
        // Rows outside the scope and repeats of a path already taken are left out. The set makes
        // the repeat test quick, while the list keeps the row order.
        if (!rowTakesPart(m_store, scope, i) || taken.contains(path))
            continue;
        taken.insert(path);
        files.paths.append(path);
        // The start counts from 1, because the size is read after the append. If rows 0 and 2 take
        // part and row 2 is selected, the list holds two paths and start is 2. A selected row that
        // was skipped leaves start at its default.
        if (i == selected)
            files.start = int(files.paths.size());
    }
    files.applyScopeText = applyScopeText();
    files.templateCaption = action(QStringLiteral("mnuID3Data2"))->text();
    // The editor knows paths, not rows, so the row is looked up again at each call. A path that is
    // no longer in the list gives back the structure unexpanded.
    files.expand = [this](const QString& path, const QString& structure) {
        const int row = m_store.indexOf(path);
        return row < 0 ? structure : expandNameStructure(m_store, row, structure);
    };
    // The file list is moved into the editor, so it must not be used after this call.
    showID3Editor(mode, std::move(files), this);
}

// The main toolbar's buttons that open a window; false for any other key.
bool frmMain::runMainToolbarWindow(const QString& key)
{
    // The keys are those given in buildMainToolbar. "DelList", "TakeChanges", "RejectChanges" and
    // "Undo" have no branch and yield false, which leaves them to the caller. For "ImgPreview" the
    // handler flips the menu entry and then sets the button from it, overriding the button's own
    // toggle.
    if (key == u"Rename01")
        mnuRename01_Click();
    else if (key == u"Rename02")
        mnuRename02_Click();
    else if (key == u"Rename03")
        mnuRename03_Click();
    else if (key == u"Rename04")
        mnuRename04_Click();
    else if (key == u"Rename05")
        mnuRename05_Click();
    else if (key == u"Rename06")
        mnuRename06_Click();
    else if (key == u"Rename07")
        mnuRename07_Click();
    else if (key == u"Rename10")
        mnuRename10_Click();
    else if (key == u"Rename08")
        mnuRename08_Click();
    else if (key == u"Rename09")
        mnuRename09_Click();
    else if (key == u"Rename99")
        mnuRenameStructure_Click();
    else if (key == u"ImgPreview")
        mnuImgPreview_Click();
    else if (key == u"OpenFile")
        mnuOpenFile_Click();
    else if (key == u"Options")
        mnuOptions_Click();
    else
        return false;
    // True means that the key was recognised, not that the user confirmed the dialog.
    return true;
}

void frmMain::wireWindowCommands()
{
    // A command that arrives while a loop yields is dropped; the busy helper already keeps
    // input away, this also covers calls made from code.
    auto on = [this](const char* name, void (frmMain::*handler)()) {
        // The action is looked up while wiring, so the menus must exist before this method runs.
        // The busy test happens at each trigger. The handler pointer is captured by value, as the
        // helper itself is gone by then.
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, handler] {
            if (!isBusy())
                (this->*handler)();
        });
    };
    // Meant to run once per window: a second pass would add a second connection to each action,
    // and one click would run its command twice.
    on("mnuRename01", &frmMain::mnuRename01_Click);
    on("mnuRename03", &frmMain::mnuRename03_Click);
    on("mnuRename04", &frmMain::mnuRename04_Click);
    on("mnuRename05", &frmMain::mnuRename05_Click);
    on("mnuRename06", &frmMain::mnuRename06_Click);
    on("mnuRename07", &frmMain::mnuRename07_Click);
    on("mnuRename10", &frmMain::mnuRename10_Click);
    on("mnuRename02", &frmMain::mnuRename02_Click);
    on("mnuRename08", &frmMain::mnuRename08_Click);
    on("mnuRename09", &frmMain::mnuRename09_Click);
    on("mnuRenameStructure", &frmMain::mnuRenameStructure_Click);
    on("mnuHistory", &frmMain::mnuHistory_Click);
    on("mnuInfo", &frmMain::mnuInfo_Click);
    on("mnuUpdate", &frmMain::mnuUpdate_Click);
    on("mnuFindDuplications", &frmMain::mnuFindDuplications_Click);
    on("mnuNewNamesFromFile", &frmMain::mnuNewNamesFromFile_Click);
    on("mnuSyncFolders", &frmMain::mnuSyncFolders_Click);
    on("mnuFileList", &frmMain::mnuFileList_Click);
    on("mnuMP3List", &frmMain::mnuMP3List_Click);
    on("mnuEXIFList", &frmMain::mnuEXIFList_Click);
    on("mnuEditMan", &frmMain::mnuEditMan_Click);
    // The left toolbar's action and the menu entry share one handler, so both edit the selected
    // row.
    on("btnBarLeftEditMan", &frmMain::mnuEditMan_Click);
    // Two entries lead to mode 1; setLngalt gives the second the caption of the first.
    on("mnuID3Data", &frmMain::mnuID3Data1_Click);
    on("mnuID3Data1", &frmMain::mnuID3Data1_Click);
    on("mnuID3Data2", &frmMain::mnuID3Data2_Click);
}

} // namespace kalvo
