// The main window's open commands (the standard open dialog, the Power open dialog, list
// files), the options dialog and the help; the adding itself is the file adder's.

#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QKeyEvent>
#include <QToolBar>

#include "app/AppState.h"
#include "app/language.h"
#include "app/ui/frmOptions.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "mainwindow/ui/AssistantLink.h"
#include "mainwindow/ui/FileAdder.h"
#include "mainwindow/ui/FrmOpen.h"
#include "platform/ui/BusyScope.h"

namespace kalvo {

// Besides connecting the open commands, this fills the hooks of the options dialog. They stay in
// the shared optionsHooks() object and hold a pointer to this window, so they must not be called
// once it is gone.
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

    OptionsHooks& hooks = optionsHooks();
    // This tag decides which dialog mnuOpenFile_Click shows, so the options dialog reads and
    // changes the choice made by the drop-down.
    hooks.openButtonTag = [this] { return controlTag(button(m_btnBarMain, QStringLiteral("OpenFile"))); };
    hooks.setOpenButtonTag = [this](const QString& tag) {
        setControlTag(button(m_btnBarMain, QStringLiteral("OpenFile")), tag);
    };
    hooks.setExpertMode = [this](bool on) {
        // The state has to change first, because the member function setExpertMode enables the
        // commands from it.
        appState().boolExpertMode = on;
        setExpertMode();
    };
    hooks.translateMainWindow = [this] {
        setLanguage(*this);
        setLngalt();
        m_assistant->reopen();
    };
}

void frmMain::mnuOpenFile_Click()
{
    setDropDownToolTip(QStringLiteral("OpenFile"), QStringLiteral("mnuOpenFile"));
    // The tag "OpenFile2" leads to the Power open dialog; any other tag leads to the standard one.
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
    // F1 together with a modifier key is passed on to the base class like any other key.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showHelpTopic(helpContext());
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void frmMain::showOpenDialog(int mode)
{
    m_adder->showOpenDialog(mode);
}

void frmMain::openPowerChoice(const PowerOpenChoice& choice)
{
    m_adder->openPowerChoice(choice);
}

} // namespace kalvo
