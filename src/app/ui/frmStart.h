#pragma once

#include <QDialog>

#include "platform/ui/Form.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kalvo {

// The splash window shown once at start-up: product name, version and legal notice on the
// gradient background. It closes itself after five seconds, or at once with OK.
class frmStart final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmStart)

public:
    frmStart();

protected:
    void formLoad() override;

private:
    void buildControls();

    QLabel* m_lblProductName = nullptr;
    QLabel* m_lblVers = nullptr;
    QLabel* m_lblCopy = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QTimer* m_zeit1 = nullptr;
};

// Shows the splash window over `owner` (may be null) and returns at once; the window closes
// itself after five seconds or with OK.
void showSplashWindow(QWidget* owner);

// "Version " followed by the version text, as both identity windows show it.
QString versionLine();

} // namespace kalvo
