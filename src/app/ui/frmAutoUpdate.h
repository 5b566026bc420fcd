#pragma once

#include <QDialog>

#include "app/update_check.h"
#include "platform/ui/Form.h"

class QLabel;
class QPushButton;

namespace kalvo {

// The update window. With the Tag "Check4Updates" it shows that the update server is asked
// and asks it; with the Tag "ShowResults" it shows the server's offers, whose download
// button fetches the installer and its signature and, once the signature verifies, leaves
// the installer to be started when the program has closed.
class frmAutoUpdate final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAutoUpdate)

public:
    frmAutoUpdate();

    // Where the check mode leaves the server's answer, read before it closes itself, and
    // how asking the server ended.
    void setAnswerTarget(UpdateInfo* answer, FetchOutcome* outcome = nullptr)
    {
        m_answer = answer;
        m_outcome = outcome;
    }
    // The offers of the results mode: captions, addresses as tool tips, sizes as Tags.
    void setOffers(const UpdateInfo& info);
    // Where the results mode leaves the verified installer's path.
    void setInstallerTarget(QString* installer) { m_installer = installer; }

    // Esc closes the window only while nothing runs.
    void reject() override;

protected:
    void formActivate() override;
    void formQueryUnload(bool& cancel) override;

private:
    void buildControls();
    void showCheckMode();
    void showResultsMode();
    void checkForUpdates();
    void cmdUpdate_Click();
    void cmdCancel_Click();

    QLabel* m_lblProgress1 = nullptr;
    QLabel* m_lblProgress2 = nullptr;
    QPushButton* m_cmdUpdate = nullptr;
    QLabel* m_lblUpdateInfo = nullptr;
    QPushButton* m_cmdOptUpdate = nullptr;
    QLabel* m_lblOptUpdateInfo = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    UpdateInfo* m_answer = nullptr;
    FetchOutcome* m_outcome = nullptr;
    FetchCancel m_fetchCancel;
    QString* m_installer = nullptr;
    bool m_working = false;
};

// The whole update check over `owner`: asks the server, shows its answer and deletes the
// answer again. Returns the path of a downloaded installer whose signature verified, which
// the caller starts once the program has really closed; empty when there is none.
QString showUpdateCheck(QWidget* owner);

} // namespace kalvo
