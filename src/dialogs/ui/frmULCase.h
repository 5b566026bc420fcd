#pragma once

#include <array>

#include "dialogs/ui/ActionDialog.h"

class QRadioButton;

namespace kalvo {

// The case action: changes the case of the name part, the extension or both, through a
// name structure with case tags.
class frmULCase final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmULCase)

public:
    frmULCase();

protected:
    bool readControls() override;
    void callEngine(ActionContext& context) override;

private:
    void buildControls();

    // opt1(1) to opt1(5): the case; opt2(1) to opt2(3): what it applies to.
    std::array<QRadioButton*, 5> m_opt1 {};
    std::array<QRadioButton*, 3> m_opt2 {};
    QString m_structure;
};

} // namespace kalvo
