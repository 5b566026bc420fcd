#include "platform/ui/shell_texts.h"

#include <QRegularExpression>

#include "app/AppState.h"
#include "app/settings_store.h"

namespace kalvo {

namespace {

// Every look-up of these windows passes here, so the texts follow the active language.
QString lookUp(const QString& section, const QString& key)
{
    return readIniString(section, key, appState().strLngFile);
}

// One pass over the text, so that a value holding "%2" is never filled again.
QString fillValues(const QString& text, const QStringList& values)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+)"));
    QString filled;
    qsizetype last = 0;
    for (const auto& match : placeholder.globalMatch(text)) {
        const qsizetype number = match.captured(1).toLongLong();
        if (number < 1 || number > values.size())
            continue;
        filled += QStringView(text).mid(last, match.capturedStart() - last);
        filled += values[number - 1];
        last = match.capturedEnd();
    }
    filled += QStringView(text).mid(last);
    return filled;
}

} // namespace

QString shellText(const QString& key, const QStringList& values)
{
    return fillValues(lookUp(QStringLiteral("Shell"), key), values);
}

QString buttonText(const QString& key)
{
    return lookUp(QStringLiteral("Buttons"), key);
}

} // namespace kalvo
