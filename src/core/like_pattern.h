#pragma once

#include <QString>
#include <QStringView>

namespace kalvo {

// True when the whole name matches the pattern, without regard to case: "*" stands for any
// run of characters, "?" for one character, "#" for one digit 0 to 9, "[list]" for one character
// of the list (ranges such as "a-z" included) and "[!list]" for one not in it; every other
// character stands for itself.
bool matchesLikePattern(QStringView name, QStringView pattern);

// True when the name matches one of the ";"-separated patterns. "*.*" matches every name,
// also one without a dot, as the open dialogs show them.
bool matchesPatternList(const QString& name, const QString& patterns);

} // namespace kalvo
