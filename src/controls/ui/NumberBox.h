#pragma once

#include <QFrame>
#include <QString>

class QLineEdit;
class QScrollBar;

namespace kalvo {

class Form;
class UpwardScrollBar;

// How a number box turns its scroll bar's value into the number it shows. The bar's
// maximum sits at the bottom and the box shows `constant` minus the value, so that the up
// arrow makes the number larger (see UpwardScrollBar).
struct NumberRule final {
    int constant = 0;
    int minimum = 0;
    int maximum = 0;
    int start = 0;
    // What the box shows until the bar first moves; empty shows the number.
    const char16_t* designText = u"";
};

// Positions of the insert and numbering dialogs: 0 to 200, from 1. Box and bar agree from
// the start, so that a position 0 picked later moves the bar and reaches the box.
inline constexpr NumberRule PositionRule {200, 0, 200, 199};
// Character counts and positions of the replace and shorten dialogs: 1 to 200, from 1.
inline constexpr NumberRule CountRule {201, 1, 200, 200};
// The maximum path length of the shorten dialog: 256 down to 20, from 256.
inline constexpr NumberRule PathLengthRule {257, 1, 237, 1};

// A small number in a locked text box beside a vertical scroll bar; the user changes it
// only through the bar. Both are controls of the form under their own names, so the bar's
// value is what a dialog stores; the box follows every change of the bar, also a restored
// one.
class NumberBox final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NumberBox)

public:
    // Registers the text box and then the scroll bar with the form; `index` for members of
    // control arrays.
    NumberBox(Form& form, const QString& textBoxName, const QString& scrollBarName, const NumberRule& rule,
        QWidget* parent, int index = -1);

    QLineEdit* textBox() const { return m_text; }
    QScrollBar* scrollBar() const;
    const NumberRule& rule() const { return m_rule; }

    // The number the bar's value stands for.
    int number() const;
    // Sets the bar to the value that shows `number`, kept within the bar's range (as a
    // picker window returns a position).
    void setNumber(int number);

private:
    void showNumber(int number);

    NumberRule m_rule;
    QLineEdit* m_text;
    UpwardScrollBar* m_bar;
};

} // namespace kalvo
