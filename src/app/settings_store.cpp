#include "app/settings_store.h"

#include <QStringList>

#include "platform/file_system.h"
#include "platform/ini_document.h"
#include "platform/ini_file.h"

namespace kalvo {

QString readIniString(const QString& section, const QString& key, const QString& file)
{
    QString value = readProfileString(file, section, key);
    // Between a save that marks keys and the tidying that removes them, the marker is no
    // value anyone stored.
    if (value == DeleteMarker)
        return {};
    return value;
}

std::int32_t readIniLong(const QString& section, const QString& key, const QString& file)
{
    const QString value = readIniString(section, key, file);
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    return ok ? number : -1;
}

Result<void> writeIniValue(
    const QString& section, const QString& key, const QString& value, const QString& file)
{
    return writeProfileString(file, section, key, value);
}

Result<void> writeIniValue(
    const QString& section, const QString& key, std::int64_t value, const QString& file)
{
    return writeProfileString(file, section, key, QString::number(value));
}

int boolToCheckValue(bool flag)
{
    return flag ? 1 : 0;
}

bool checkValueToBool(int value, bool defaultValue)
{
    if (value == 1)
        return true;
    if (value == 0)
        return false;
    return defaultValue;
}

namespace {

// A key whose whole value is the marker. Case-sensitive on purpose, and the whole value: a
// value that merely holds the marker, in any case, is the user's text.
bool isMarkedForRemoval(const QString& line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals > 0 && trimProfileBlanks(QStringView(line).mid(equals + 1)) == DeleteMarker;
}

} // namespace

Result<void> compactIniFile(const QString& path)
{
    if (!fileExists(path))
        return {};
    const auto lines = readIniLines(path);
    if (!lines)
        return lines.error();

    QStringList tidied;
    tidied.reserve(lines->size());
    QStringView previous;
    for (const QString& line : *lines) {
        if (line.startsWith(u'[') && !previous.isEmpty())
            tidied.append(QString());
        if (!isMarkedForRemoval(line))
            tidied.append(line);
        previous = line;
    }
    if (tidied == *lines)
        return {};
    return writeIniLines(path, tidied);
}

} // namespace kalvo
