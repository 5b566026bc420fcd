#include "core/name_split.h"

namespace kalvo {

QString getExtension(const QString& name, WithDot withDot)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return name.sliced(withDot == WithDot::Yes ? dot : dot + 1);
}

QString getNameWithoutExt(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.first(dot);
}

void splitNameExt(const QString& fullName, QString& name, QString& extension)
{
    // Read both parts before writing, in case a caller passes the same text in and out.
    const QString base = getNameWithoutExt(fullName);
    const QString ext = getExtension(fullName, WithDot::Yes);
    name = base;
    extension = ext;
}

} // namespace kalvo
