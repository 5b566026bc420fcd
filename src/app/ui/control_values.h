#pragma once

#include <QString>

#include "app/stored_values.h"
#include "platform/Result.h"

class QListWidget;

namespace kalvo {

class Form;

// Stores every control of the dialog as one key of [section]: in the settings file, or as
// a new step of the recording (section = the action number). Text boxes keep their text,
// a chosen option button -1, check boxes, vertical scroll bars, combo boxes and single
// lists their value or index, multi-selection lists their selected indices; every other
// control and every empty value has its key removed. The file is tidied at the end; the
// first failing write ends the save untidied.
Result<void> saveControlValues(Form& form, const QString& section, ValuesPlace target);

// Puts the stored values back through the controls' own setters, so that the dialog reacts
// as if the user had set them. A missing or empty value, and one the control cannot take
// (out of range, not a number), leave that control as it is.
void loadControlValues(Form& form, const QString& section, ValuesPlace source);

// The zero-based indices of the selected items, ascending, joined by ",".
QString getSelectedIndices(const QListWidget* list);
// Selects the listed items (those already selected stay); a part that is no valid index
// ends the selecting.
void setSelectedIndices(QListWidget* list, const QString& indices);

} // namespace kalvo
