#pragma once

#include <QDialog>

#include "platform/ui/Form.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace kalvo {

// The script window: lists the saved scripts by name and time and starts the chosen one,
// all steps at once or step by step, or deletes it. Starting only sets the script state and
// closes the window; the caller then plays the script.
class frmScript final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmScript)

public:
    frmScript();

    QString helpContext() const { return formName(); }

protected:
    void formLoad() override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void fillList();
    QListWidgetItem* chosenScript() const;
    void lstScript_Click();
    void cmdStart_Click();
    void cmdCancel_Click();
    void deleteChosenScript();

    QListWidget* m_lstScript = nullptr;
    QRadioButton* m_optRunAll = nullptr;
    QRadioButton* m_optRunSingleSteps = nullptr;
    QRadioButton* m_optDelete = nullptr;
    QPushButton* m_cmdStart = nullptr;
};

// Shows the script window modally over `owner` (may be null).
void showScriptWindow(QWidget* owner);

} // namespace kalvo
