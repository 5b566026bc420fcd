/*
 * Both lookups go through platformLanguageText; they differ in the section they name and in
 * whether values are passed on.
 */
#include "platform/ui/shell_texts.h"

#include "platform/language_lookup.h"

namespace kalvo {

QString shellText(const QString& key, const QStringList& values)
{
    return platformLanguageText(QStringLiteral("Shell"), key, values);
}

QString buttonText(const QString& key)
{
    return platformLanguageText(QStringLiteral("Buttons"), key);
}

} // namespace kalvo
