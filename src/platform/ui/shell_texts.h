#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// The language texts of the file operations and shell windows: section [Shell] of the
// active language file, with "%1", "%2" ... filled by `values` in order.
QString shellText(const QString& key, const QStringList& values = {});
// A text of section [Buttons].
QString buttonText(const QString& key);

} // namespace kalvo
