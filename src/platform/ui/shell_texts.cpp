#include "platform/ui/shell_texts.h"

#include "app/language.h"

namespace kalvo {

QString shellText(const QString& key, const QStringList& values)
{
    return getLngTextList(QStringLiteral("Shell"), key, values);
}

QString buttonText(const QString& key)
{
    return getLngText(QStringLiteral("Buttons"), key);
}

} // namespace kalvo
