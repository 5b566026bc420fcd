#pragma once

#include <QDialog>

#include "platform/ui/Form.h"

class QLabel;

namespace kalvo {

// The about window: the program's icon, name, version, build, legal notice and the maker's
// web address, on the gradient background.
class frmInfo final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmInfo)

public:
    frmInfo();

protected:
    void formLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();

    QLabel* m_lblProductName = nullptr;
    QLabel* m_lblVers = nullptr;
    QLabel* m_lblBuild = nullptr;
    QLabel* m_lblCopy = nullptr;
    QLabel* m_label1 = nullptr;
};

// Shows the about window modally over `owner` (may be null).
void showAboutWindow(QWidget* owner);

} // namespace kalvo
