#pragma once

#include <functional>
#include <initializer_list>

#include <QString>

class QAbstractButton;
class QButtonGroup;
class QPushButton;
class QToolButton;
class QWidget;

namespace kalvo {
class Form;
class NameTextBox;
} // namespace kalvo

namespace kalvo::detail {

// The picture button that opens the position picker; its tooltip is the insert dialog's text.
QPushButton* createGetPosButton(Form& form, QWidget* parent);

// The small arrow button `cmdSelectEntry` with its menu `mnuPopup1`, whose item
// `mnuContextBlank` replaces the box's whole text with the blank placeholder.
QToolButton* createPlaceholderMenu(Form& form, QWidget* parent, NameTextBox* box);

// Keeps the options exclusive wherever they stand, and runs `chosen` with the 1-based
// place of the option the user or a restored value chose.
QButtonGroup* groupOptions(
    QWidget* owner, std::initializer_list<QAbstractButton*> options, std::function<void(int)> chosen);

// The 1-based place of the checked option of the group; 1 when none is.
int chosenOption(const QButtonGroup& group);

} // namespace kalvo::detail
