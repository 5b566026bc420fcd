#pragma once

#include "dialogs/ui/ActionDialog.h"

class QLabel;

namespace kalvo {

class NameTextBox;

// The prefix-and-suffix action: puts text before and after the name part.
class frmPrefixSuffix final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmPrefixSuffix)

public:
    frmPrefixSuffix();

protected:
    void prepareDialog() override;
    void callEngine(ActionContext& context) override;

private:
    void buildControls();

    QLabel* m_lblPrefix = nullptr;
    QLabel* m_lblSuffix = nullptr;
    NameTextBox* m_txtPr = nullptr;
    NameTextBox* m_txtSu = nullptr;
};

} // namespace kalvo
