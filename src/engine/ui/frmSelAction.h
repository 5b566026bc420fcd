#pragma once

#include <functional>

#include <QDialog>

#include "engine/copy_move.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kalvo {

// What the copy dialog needs of the main window.
struct SelActionContext final {
    FileListStore* store = nullptr;
    // The main window's apply scope index.
    int applyScope = 0;
    std::function<void()> refreshPreview;
    // The rename run over every row with a change, with its not-renamed window.
    std::function<RenameReport()> renameFiles;
};

// Asks for a target folder and copies or moves listed files there. Its Tag chooses the
// job ("frmSelAction" takes the changes by copying, "frmCopyFiles" and "frmMoveFiles" copy
// or move the apply scope) and names its language and settings sections. A refused or
// cancelled run keeps the dialog open; a finished one stores its values and closes it.
class frmSelAction final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSelAction)

public:
    frmSelAction();

    void setContext(SelActionContext context) { m_context = std::move(context); }
    QString helpContext() const;

protected:
    void formLoad() override;
    void formActivate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void setUpJob();
    void txtTargetPath_Change();
    void cmdSelPath_Click();
    void cmdOK_Click();
    CopyMoveRequest readRequest() const;
    void showStop(const QString& key, const QStringList& names = {});

    QLineEdit* m_txtTargetPath = nullptr;
    QGroupBox* m_frameCopy = nullptr;
    QRadioButton* m_optRenOriginal = nullptr;
    QRadioButton* m_optRenCopy = nullptr;
    QRadioButton* m_optRenBoth = nullptr;
    QCheckBox* m_chkUpdateList = nullptr;
    QPushButton* m_cmdOK = nullptr;
    SelActionContext m_context;
};

// Opens the dialog for the job of `tag` modally over `owner`; returns when it is closed.
void showSelAction(const QString& tag, SelActionContext context, QWidget* owner);

} // namespace kalvo
