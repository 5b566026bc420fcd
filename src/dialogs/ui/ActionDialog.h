#pragma once

#include <QDialog>
#include <QString>

#include "engine/apply_scope.h"
#include "platform/Prompt.h"
#include "platform/ui/Form.h"

class QBoxLayout;
class QPushButton;

namespace kalvo {

class ActionContext;

// When a dialog puts back the values kept from last time or from the step being played.
enum class RestoreAt {
    Load,
    FirstActivation,
    // Only from a playing script, at load; the dialog keeps no settings.
    ScriptOnly,
};

enum class ApplyButton { No, Yes };
// Whether Apply shows the hourglass and disables Apply and OK around the engine call.
enum class BusyApply { No, Yes };

// What sets one action dialog apart within the frame.
struct ActionTraits final {
    // The script step's Type, 1 to 10.
    int actionNumber = 0;
    // The section of the settings file the dialog keeps its values in; empty for none.
    QString settingsSection;
    RestoreAt restoreAt = RestoreAt::Load;
    BusyApply busyApply = BusyApply::Yes;
    ApplyButton applyButton = ApplyButton::Yes;
    // The anchor of the dialog's topic in the help file; the form name when empty.
    QString helpContext;
};

// The frame every renaming action dialog is built on. It translates and colours the dialog,
// puts back the stored values, or those of the step a script plays, through the controls'
// own setters, and runs Apply: keep the values, record a script step, read the controls and
// call the engine once. A dialog whose input check refuses the values shows why and stays
// open: nothing is kept, recorded or applied, and OK does not close it. OK applies and
// closes, Cancel closes, Help (and F1) opens the dialog's help topic; Enter presses OK,
// Escape presses Help. While the engine runs, and lets window events through, Cancel and
// closing the dialog are refused. A script in play mode 1 presses OK by itself on the
// first activation.
class ActionDialog : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionDialog)

public:
    ActionDialog(const QString& formName, ActionTraits traits);

    const ActionTraits& traits() const { return m_traits; }
    QString helpContext() const;

    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdApply() const { return m_cmdApply; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }

protected:
    // Creates the standard buttons in a row for the dialog's layout; the dialog calls it
    // once, after its own controls, so that they come first in the tab order.
    QBoxLayout* createStandardButtons();

    // Parts of Load that a dialog adds: before the translation, and after the colours.
    virtual void prepareBeforeTranslation() { }
    virtual void prepareDialog() { }
    // Checks the input before anything is kept or recorded; a dialog that refuses it shows
    // its message, puts the focus on the box to correct and returns false.
    virtual bool checkInput() { return true; }
    // Reads the controls into the engine's arguments; false stops this Apply (after the
    // values were kept and recorded).
    virtual bool readControls() { return true; }
    // The one engine call of an Apply.
    virtual void callEngine(ActionContext& context) = 0;

    // Apply as the frame runs it; true when the engine was called.
    bool runApply();
    // The hooks of the apply procedures, with the yield that keeps the window responsive.
    ApplyEnvironment engineEnvironment(ActionContext& context) const;
    // Shows why the input is refused (a text of section "Messages" under the title
    // "MsgCap05") and puts the focus on the box to correct; the dialog stays open.
    void refuseInput(const QString& messageKey, QWidget* focus);
    // Shows `text` under the title "msgCapAttention"; a play nobody watches keeps it as a
    // note instead.
    void tell(const QString& text, PromptIcon icon);
    // True when the last Apply was refused by the input check.
    bool inputRefused() const { return m_inputRefused; }
    virtual void cmdOKClick();
    virtual void cmdApplyClick();
    void cmdCancelClick();
    void cmdHelpClick();

    // Puts back the stored values as RestoreAt says.
    void restoreValues();

    void formLoad() override;
    void formActivate() override;
    void formQueryUnload(bool& cancel) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void keepValues();

    ActionTraits m_traits;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdApply = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;
    bool m_inputRefused = false;
    bool m_engineRunning = false;
};

// Centres the dialog over the window that is active now and keeps it out of the task bar.
void keepOverActiveWindow(QDialog& dialog);

// Opens the action dialog modally, as the menu, the toolbar, the assistant and the script
// player do; returns when it is closed.
template<typename Dialog> void showActionDialog()
{
    auto& dialog = FormLoader::load<Dialog>();
    keepOverActiveWindow(dialog);
    dialog.exec();
    FormLoader::unload<Dialog>();
}

} // namespace kalvo
