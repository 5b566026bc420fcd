#pragma once

#include <array>

#include <QIcon>
#include <QWidget>

#include "platform/ui/Form.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace kalvo {

// What the assistant drives and reads of the main window. The main window registers itself
// when it loads; without it the assistant shows an empty list and its commands do nothing.
class AssistantCommands {
public:
    virtual ~AssistantCommands() = default;
    virtual int listRowCount() const = 0;
    // Whether the main window's menu item of that name (mnuTakeChanges, mnuUndo) is enabled.
    virtual bool isMenuItemEnabled(const QString& menuName) const = 0;
    // Runs a public command of the main window: mnuOpenFile, mnuRename01 to mnuRename10,
    // mnuRenameStructure, mnuUndo, takeChanges or mnuRejectChanges.
    virtual void runCommand(const QString& command) = 0;
    // The picture of a main toolbar button.
    virtual QIcon toolbarPicture(const QString& key) const = 0;
    // The assistant has closed: the main window unchecks its menu item.
    virtual void assistantClosed() = 0;
};

// The registered main window (not owned); nullptr unregisters it.
void setAssistantCommands(AssistantCommands* commands);

// A small modeless window that leads a new user through the three steps of the work: open
// files, apply renaming actions, take or reject the changes. It does no work of its own:
// each command calls the main window, whose preview refresh tells it which step to show.
class frmAssistant final : public QWidget, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAssistant)

public:
    frmAssistant();

    // The step shown, 1 to 3.
    int intCurrentStep = 1;
    // Shows step 1 (open files), 2 (choose an action) or 3 (take or reject).
    void setStep(int intStep);

    // Shows the window in front of the others and gives it the focus.
    void bringToFront();
    // Puts the window behind the others when the user turns to the main window. The main
    // window's activation that the window system reports after the assistant was brought
    // to front (a dialog that closed, a refresh that focused it) is not the user's turn.
    void stepBack();

    // The entries of cmbAction past the renaming dialogs: undo, and going on to step 3.
    static constexpr int UndoEntry = 11;
    static constexpr int TakeStepEntry = 12;

protected:
    void formLoad() override;
    void formUnload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    QWidget* buildMarkers();
    QWidget* buildSteps();
    void placeWindow();
    void cmbAction_Click();
    void cmdOK_Click();
    void lblOpenFiles_Click();
    void takeOrReject(const QString& command);
    void enableTakeStep(bool enabled);
    void enableNextAsTakeChanges();
    bool okAllowed(int entry) const;

    QStackedWidget* m_steps = nullptr;
    std::array<QWidget*, 3> m_shape {};
    std::array<QLabel*, 3> m_lblStep {};
    QLabel* m_lblOpenFiles = nullptr;
    QLabel* m_lblRenamingAction = nullptr;
    QComboBox* m_cmbAction = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QLabel* m_imgTakeChanges = nullptr;
    QLabel* m_lblTakeChanges = nullptr;
    QLabel* m_imgRejectChanges = nullptr;
    QLabel* m_lblRejectChanges = nullptr;
    QPushButton* m_cmdBack = nullptr;
    QPushButton* m_cmdNext = nullptr;
    QPushButton* m_cmdHelp = nullptr;
    bool m_keepInFront = false;
};

} // namespace kalvo
