#pragma once

#include <initializer_list>

#include <QString>

class QLabel;
class QObject;
class QWidget;

namespace kalvo {

// Helpers that set one property on a group of controls, so that dialogs do not repeat the
// same lines. Each takes the controls it works on as a list.

// Clears the list or combo box and adds every part of `items` between "|" as an entry; then,
// unless `index` is -1, selects entry `index` (1-based; 0 leaves none selected). False when
// `index` names no entry (the selection is then cleared).
bool fillList(QWidget* list, const QString& items, int index);

void setEnabled(bool flag, std::initializer_list<QObject*> controls);
void setVisible(bool flag, std::initializer_list<QObject*> controls);
// The width in twips.
void setWidth(int twips, std::initializer_list<QWidget*> controls);
// Copies each control's text into its Tag, so that a later change can be noticed.
void textToTag(std::initializer_list<QObject*> controls);
// Empties text boxes and editable combo boxes; drop-down lists lose their selection;
// simple combo boxes and other controls stay.
void clearControls(std::initializer_list<QObject*> controls);
// A combo box selects its first entry equal to the text (none equal: unchanged); any
// other control gets the text.
void setControlsText(const QString& text, std::initializer_list<QObject*> controls);

// Keeps the window above all others, or lets it go back among them.
enum class OnTop { No, Yes };
void setAlwaysOnTop(QWidget* window, OnTop onTop);

// Puts the i-th control over the placeholder "%i" of the label's sentence and fills the
// placeholder's place with blanks as wide as the control reaches. A placeholder that the
// caption lacks leaves its control where it is.
void placeControlsInCaption(QLabel* label, std::initializer_list<QWidget*> controls);

} // namespace kalvo
