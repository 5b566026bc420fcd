// The commands of the main window that change files beyond renaming them in place: copying
// and moving listed files, taking the changes by copying, the expert mode with deletion and
// the attributes tool.

#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "app/AppState.h"
#include "app/language.h"
#include "engine/rename_run.h"
#include "engine/ui/frmSelAction.h"
#include "mainwindow/StoreFileRows.h"
#include "platform/Prompt.h"
#include "platform/ui/BusyScope.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/FileOperationDialog.h"
#include "tools/listed_file_deletion.h"
#include "tools/ui/frmFileAttributes.h"

namespace kalvo {

void frmMain::runSelAction(const QString& tag)
{
    SelActionContext context;
    context.store = &m_store;
    context.applyScope = applyScopeIndex();
    context.refreshPreview = [this] { refreshPreview(); };
    context.renameFiles = [this] { return runRenameFiles(AllRows); };
    showSelAction(tag, std::move(context), this);
}

void frmMain::mnuCopyFiles_Click()
{
    runSelAction(QStringLiteral("frmCopyFiles"));
}

void frmMain::mnuMoveFiles_Click()
{
    runSelAction(QStringLiteral("frmMoveFiles"));
}

void frmMain::mnuExperts_Click()
{
    AppState& state = appState();
    if (state.boolExpertMode)
        return;
    const QString section = QStringLiteral("Messages");
    PromptRequest warning;
    warning.text = getLngText(section, QStringLiteral("MsgText33")) + QStringLiteral("\n\n")
        + getLngText(section, QStringLiteral("MsgText34"));
    warning.title = getLngText(section, QStringLiteral("msgCapAttention"));
    warning.buttons = PromptButtons::YesNo;
    warning.icon = PromptIcon::Warning;
    warning.defaultAnswer = PromptAnswer::No;
    // The question is modal: the open menus would stay behind it, unreachable.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    if (prompts().ask(warning) != PromptAnswer::Yes)
        return;
    state.boolExpertMode = true;
    setExpertMode();
    // The user was on the way into the expert submenu; it opens again, now with its entries.
    auto* special = controls().get<QMenu>(u"mnuSpecial");
    auto* experts = controls().get<QMenu>(u"mnuExperts");
    if (special && experts && isVisible()) {
        menuBar()->setActiveAction(special->menuAction());
        special->setActiveAction(experts->menuAction());
        experts->setActiveAction(experts->actions().value(0));
    }
}

void frmMain::setExpertMode()
{
    for (const char* name : {"mnuDeleteFiles1", "mnuDeleteFiles2", "mnuFileAttributes"})
        enableCommand(controls().find(QString::fromLatin1(name)), appState().boolExpertMode);
}

void frmMain::mnuFileAttributes_Click()
{
    if (!appState().boolExpertMode)
        return;
    StoreFileRows rows(m_store, applyScopeIndex());
    showFileAttributes(rows, this);
}

void frmMain::deleteFilesInScope(bool toTrash)
{
    if (!appState().boolExpertMode)
        return;
    StoreFileRows rows(m_store, applyScopeIndex());
    const ListedDeletion deletion = deleteListedFiles(
        rows, toTrash ? DeleteMode::Trash : DeleteMode::ForGood, [this](const FileOperationRequest& request) {
            FileOperationDialog progress(this);
            return progress.run(request);
        });
    showFailures(deletion.report);
    refreshPreview();
}

void frmMain::mnuDeleteFiles1_Click()
{
    deleteFilesInScope(true);
}

void frmMain::mnuDeleteFiles2_Click()
{
    deleteFilesInScope(false);
}

void frmMain::wireFileCommands()
{
    auto on = [this](const char* name, void (frmMain::*handler)()) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, handler] {
            if (!isBusy())
                (this->*handler)();
        });
    };
    on("mnuCopyFiles", &frmMain::mnuCopyFiles_Click);
    on("mnuMoveFiles", &frmMain::mnuMoveFiles_Click);
    on("mnuFileAttributes", &frmMain::mnuFileAttributes_Click);
    on("mnuDeleteFiles1", &frmMain::mnuDeleteFiles1_Click);
    on("mnuDeleteFiles2", &frmMain::mnuDeleteFiles2_Click);
    // The warning comes as the expert submenu opens, once the menu has finished opening it: a
    // modal question inside the menu's own popup handling pulls the menus away under it.
    if (auto* experts = controls().get<QMenu>(u"mnuExperts"))
        connect(experts, &QMenu::aboutToShow, this, &frmMain::mnuExperts_Click, Qt::QueuedConnection);
}

} // namespace kalvo
