#pragma once

#include "dialogs/ui/ActionDialog.h"

class QCheckBox;
class QLineEdit;
class QScrollBar;

namespace kalvo {

// The move action: a block of characters chosen in a sample name moves by an offset within
// the name part, for every row of the apply scope or for the sample row alone. The offset
// bar is never stored; the offset box is, and a restored offset is held within the limits
// the block leaves in the current sample.
class frmMove final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMove)

public:
    frmMove();

protected:
    void prepareDialog() override;
    void formActivate() override;
    void callEngine(ActionContext& context) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();
    void sampleChanged();
    void takeSelection();
    void showMovePreview();
    void offerApply(bool movable);
    QString sampleName(int row) const;

    QLineEdit* m_txtFileName = nullptr;
    QScrollBar* m_vScroll1 = nullptr;
    QLineEdit* m_txtFrom = nullptr;
    QLineEdit* m_txtTo = nullptr;
    QScrollBar* m_hScroll1 = nullptr;
    QLineEdit* m_txtPos = nullptr;
    QLineEdit* m_txtPreview = nullptr;
    QCheckBox* m_chkAdd2All = nullptr;

    // The move of the last preview; from 0 while there is no block.
    int m_from = 0;
    int m_to = 0;
    int m_target = 0;
    bool m_restoring = false;
};

} // namespace kalvo
