// How the main window meets the assistant: it opens and closes it with its menu item, keeps
// it on the right step at every preview refresh, sends it behind itself when it becomes the
// active window, and runs the commands the assistant asks for.

#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QEvent>
#include <QToolBar>

#include "mainwindow/ui/frmPreview.h"
#include "platform/ui/BusyScope.h"

namespace kalvo {

namespace {

const QString LoadedTag = QStringLiteral("LOADED");

} // namespace

int frmMain::listRowCount() const
{
    return m_store.rowCount();
}

bool frmMain::isMenuItemEnabled(const QString& menuName) const
{
    const QAction* item = action(menuName);
    return item && item->isEnabled();
}

void frmMain::runCommand(const QString& command)
{
    if (isBusy())
        return;
    if (command == u"mnuOpenFile")
        mnuOpenFile_Click();
    else if (command == u"mnuUndo")
        mnuUndo_Click();
    else if (command == u"takeChanges")
        runTakeChanges();
    else if (command == u"mnuRejectChanges")
        mnuRejectChanges_Click();
    else if (command == u"mnuRenameStructure")
        mnuRenameStructure_Click();
    else if (command.startsWith(u"mnuRename"))
        runMainToolbarWindow(QStringLiteral("Rename") + command.mid(9));
}

QIcon frmMain::toolbarPicture(const QString& key) const
{
    const QAction* pressed = button(m_btnBarMain, key);
    return pressed ? pressed->icon() : QIcon();
}

void frmMain::assistantClosed()
{
    action(QStringLiteral("mnuShowAssistant"))->setChecked(false);
}

// The assistant follows the menu item's check mark.
void frmMain::showAssistant()
{
    if (!action(QStringLiteral("mnuShowAssistant"))->isChecked()) {
        FormLoader::unload<frmAssistant>();
        return;
    }
    auto& assistant = FormLoader::load<frmAssistant>();
    assistant.setTag(LoadedTag);
    assistant.bringToFront();
}

// The current step while changes are pending, else the first; an assistant that was not
// opened through the menu item is closed.
void frmMain::keepAssistantOnStep()
{
    frmAssistant* assistant = FormLoader::loaded<frmAssistant>();
    if (!assistant)
        return;
    if (assistant->tag() != LoadedTag) {
        FormLoader::unload<frmAssistant>();
        return;
    }
    assistant->setStep(isMenuItemEnabled(QStringLiteral("mnuTakeChanges")) ? assistant->intCurrentStep : 1);
}

// The assistant steps back while the user works in the main window; where the window
// system lets no program order its windows, it stays where it is.
void frmMain::sendAssistantBehind()
{
    frmAssistant* assistant = FormLoader::loaded<frmAssistant>();
    if (!assistant)
        return;
    if (assistant->isVisible())
        assistant->stepBack();
    else if (assistant->tag() != LoadedTag)
        FormLoader::unload<frmAssistant>();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        Form_Resize();
        sendAssistantBehind();
    }
}

void frmMain::reopenAssistant()
{
    if (!FormLoader::loaded<frmAssistant>())
        return;
    FormLoader::unload<frmAssistant>();
    action(QStringLiteral("mnuShowAssistant"))->setChecked(true);
    showAssistant();
}

void frmMain::unloadToolWindows()
{
    FormLoader::unload<frmAssistant>();
    FormLoader::unload<frmPreview>();
}

} // namespace kalvo
