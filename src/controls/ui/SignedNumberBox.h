#pragma once

#include <QLineEdit>

namespace kalvo::detail {

// A box for a whole number that may be negative: it takes typed digits up to a number of
// characters, and "-" turns the sign instead of being typed (a wholly selected or empty box
// becomes "-"). Leaving it turns an empty text into "1" and drops every "-" after the first
// character. Text the program sets goes in as it is.
class SignedNumberBox final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignedNumberBox)

public:
    explicit SignedNumberBox(int maxTyped, QWidget* parent = nullptr);

    // What leaving the box makes of its text.
    static QString tidied(const QString& text);
    // What the key "-" makes of the text: "-" when all of it is selected, else the sign turned.
    static QString withTurnedSign(const QString& text, bool allSelected);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_maxTyped;
};

} // namespace kalvo::detail
