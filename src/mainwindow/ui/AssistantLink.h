#pragma once

#include <QMetaObject>

#include "dialogs/ui/frmAssistant.h"

namespace kalvo {

class frmMain;

// How the main window meets the assistant: it opens and closes it with its menu item, keeps
// it on the right step at every preview refresh, sends it behind the window when that becomes
// the active one, and runs the commands the assistant asks for through the window's public
// commands. Registered as the assistant's commands while the window is loaded.
class AssistantLink final : public AssistantCommands {
public:
    explicit AssistantLink(frmMain& window);
    ~AssistantLink() override;
    AssistantLink(const AssistantLink&) = delete;
    AssistantLink& operator=(const AssistantLink&) = delete;

    void attach();
    // Unregisters, closes the assistant and forgets a pending start.
    void detach();
    // The assistant opens once the splash has gone, so that it does not cover it; at once
    // when there is none.
    void showAfterSplash();
    // The assistant follows the menu item's check mark.
    void show();
    void keepOnStep();
    void sendBehind();
    // Opens an open assistant afresh, in the language just chosen, where it stood.
    void reopen();

    int listRowCount() const override;
    bool isMenuItemEnabled(const QString& menuName) const override;
    void runCommand(const QString& command) override;
    QIcon toolbarPicture(const QString& key) const override;
    void assistantClosed() override;

private:
    frmMain& m_window;
    QMetaObject::Connection m_afterSplash;
};

} // namespace kalvo
