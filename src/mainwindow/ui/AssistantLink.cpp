#include "mainwindow/ui/AssistantLink.h"

#include <QAction>

#include "app/ui/frmStart.h"
#include "mainwindow/ui/frmMain.h"
#include "platform/ui/BusyScope.h"

namespace kalvo {

namespace {

const QString LoadedTag = QStringLiteral("LOADED");

} // namespace

AssistantLink::AssistantLink(frmMain& window)
    : m_window(window)
{ }

AssistantLink::~AssistantLink()
{
    // The splash is a child of the window and goes with it.
    QObject::disconnect(m_afterSplash);
    setAssistantCommands(nullptr);
}

void AssistantLink::attach()
{
    setAssistantCommands(this);
}

void AssistantLink::detach()
{
    QObject::disconnect(m_afterSplash);
    FormLoader::unload<frmAssistant>();
    setAssistantCommands(nullptr);
}

void AssistantLink::showAfterSplash()
{
    if (QWidget* splash = FormLoader::loaded<frmStart>())
        m_afterSplash = QObject::connect(splash, &QObject::destroyed, &m_window, [this] { show(); });
    else
        show();
}

int AssistantLink::listRowCount() const
{
    return m_window.store().rowCount();
}

bool AssistantLink::isMenuItemEnabled(const QString& menuName) const
{
    const QAction* item = m_window.action(menuName);
    return item && item->isEnabled();
}

void AssistantLink::runCommand(const QString& command)
{
    if (isBusy())
        return;
    if (command == u"mnuOpenFile")
        m_window.mnuOpenFile_Click();
    else if (command == u"mnuUndo")
        m_window.mnuUndo_Click();
    else if (command == u"takeChanges")
        m_window.runTakeChanges();
    else if (command == u"mnuRejectChanges")
        m_window.mnuRejectChanges_Click();
    else if (command == u"mnuRenameStructure")
        m_window.mnuRenameStructure_Click();
    else if (command.startsWith(u"mnuRename"))
        m_window.runMainToolbarWindow(QStringLiteral("Rename") + command.mid(9));
}

QIcon AssistantLink::toolbarPicture(const QString& key) const
{
    const QAction* pressed = m_window.mainToolbarButton(key);
    return pressed ? pressed->icon() : QIcon();
}

void AssistantLink::assistantClosed()
{
    m_window.action(QStringLiteral("mnuShowAssistant"))->setChecked(false);
}

void AssistantLink::show()
{
    if (!m_window.action(QStringLiteral("mnuShowAssistant"))->isChecked()) {
        FormLoader::unload<frmAssistant>();
        return;
    }
    auto& assistant = FormLoader::load<frmAssistant>();
    assistant.setTag(LoadedTag);
    assistant.bringToFront();
}

// The current step while changes are pending, else the first; an assistant that was not
// opened through the menu item is closed.
void AssistantLink::keepOnStep()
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
void AssistantLink::sendBehind()
{
    frmAssistant* assistant = FormLoader::loaded<frmAssistant>();
    if (!assistant)
        return;
    if (assistant->isVisible())
        assistant->stepBack();
    else if (assistant->tag() != LoadedTag)
        FormLoader::unload<frmAssistant>();
}

void AssistantLink::reopen()
{
    if (!FormLoader::loaded<frmAssistant>())
        return;
    FormLoader::unload<frmAssistant>();
    m_window.action(QStringLiteral("mnuShowAssistant"))->setChecked(true);
    show();
}

} // namespace kalvo
