#pragma once

#include <QString>

namespace kalvo {

// The separators offered between a name and what a dialog puts beside it, as one text of
// entries joined by "|": first the blank (shown by its language text in angle brackets),
// then the signs with and without blanks around them.
QString separatorListText();
// The separator a dialog's controls give: none while its check box is cleared, a blank for
// entry 0, else the entry's own text.
QString chosenSeparator(bool checked, int index, const QString& entry);

} // namespace kalvo
