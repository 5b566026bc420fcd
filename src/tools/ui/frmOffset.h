#pragma once

#include <array>

#include <QDialog>

#include "platform/ui/Form.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kalvo {

class UpwardScrollBar;

// Builds the offset text of one time row of the attributes tool, whose row number ("1" to
// "3") is the Tag: a sign and six two-digit fields for years, months, days, hours, minutes
// and seconds. OK hands the text to the opener through offsetChosen.
class frmOffset final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmOffset)

public:
    frmOffset();

    // Set by the opener while it sets the start values.
    bool blnInit = false;
    // Rebuilds the offset text from the sign and the six fields.
    void setOffset();
    // Shows an offset text's sign and fields, as the opener does before showing the window.
    void showOffset(const QString& offset);
    QString offsetText() const;

signals:
    // OK with a Tag that is a number: the row and its offset text.
    void offsetChosen(int row, const QString& offset);

protected:
    void formLoad() override;

private:
    void buildControls();
    void cmdOK_Click();

    QComboBox* m_cmbPlusMinus = nullptr;
    std::array<QLineEdit*, 7> m_txtOffset {};
    std::array<UpwardScrollBar*, 7> m_scrollOffset {};
    QLabel* m_lblOffset = nullptr;
};

} // namespace kalvo
