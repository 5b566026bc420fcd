#pragma once

#include <QString>

namespace kalvo {

enum class WithDot { No, Yes };

// A name splits at its last "."; the extension keeps its dot. The whole text is searched,
// so a "." in a folder part of a path counts too, and a text that begins with its only "."
// (".profile") is all extension with an empty name.

// The text from the last "." to the end, with or without the dot; "" without a ".".
QString getExtension(const QString& name, WithDot withDot);
// The text before the last "."; the whole text without a ".".
QString getNameWithoutExt(const QString& name);
// Both parts at once: `name` before the last ".", `extension` from it on.
void splitNameExt(const QString& fullName, QString& name, QString& extension);

} // namespace kalvo
