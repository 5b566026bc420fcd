// The commands of the main window that open another window: the renaming dialogs, the
// history, the about window and the manual edit of one row.

#include "mainwindow/frmMain.h"

#include <QAction>

#include "app/frmInfo.h"
#include "dialogs/ActionDialog.h"
#include "dialogs/frmFileExtension.h"
#include "dialogs/frmNameStructure.h"
#include "dialogs/frmPrefixSuffix.h"
#include "dialogs/frmULCase.h"
#include "engine/FrmHistory.h"
#include "engine/frmEditMan.h"
#include "platform/ui/BusyScope.h"

namespace kalvo {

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

void frmMain::mnuRenameStructure_Click()
{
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

// The popup menu runs the click handling of the row it opens over, so the selected row is
// the clicked one.
void frmMain::mnuEditMan_Click()
{
    showEditMan(
        m_store, selectedRow(), [this] { refreshPreview(); }, this);
}

// The main toolbar's buttons that open a window; false for any other key.
bool frmMain::runMainToolbarWindow(const QString& key)
{
    if (key == u"Rename03")
        mnuRename03_Click();
    else if (key == u"Rename04")
        mnuRename04_Click();
    else if (key == u"Rename05")
        mnuRename05_Click();
    else if (key == u"Rename99")
        mnuRenameStructure_Click();
    else if (key == u"OpenFile")
        mnuOpenFile_Click();
    else if (key == u"Options")
        mnuOptions_Click();
    else
        return false;
    return true;
}

void frmMain::wireWindowCommands()
{
    // A command that arrives while a loop yields is dropped; the busy helper already keeps
    // input away, this also covers calls made from code.
    auto on = [this](const char* name, void (frmMain::*handler)()) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, handler] {
            if (!isBusy())
                (this->*handler)();
        });
    };
    on("mnuRename03", &frmMain::mnuRename03_Click);
    on("mnuRename04", &frmMain::mnuRename04_Click);
    on("mnuRename05", &frmMain::mnuRename05_Click);
    on("mnuRenameStructure", &frmMain::mnuRenameStructure_Click);
    on("mnuHistory", &frmMain::mnuHistory_Click);
    on("mnuInfo", &frmMain::mnuInfo_Click);
    on("mnuEditMan", &frmMain::mnuEditMan_Click);
    on("btnBarLeftEditMan", &frmMain::mnuEditMan_Click);
}

} // namespace kalvo
