#include "dialogs/stored_structures.h"

#include <QFileInfo>

#include "app/AppState.h"
#include "core/csv.h"
#include "platform/language_lookup.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

bool isBlank(const QString& line)
{
    return line.trimmed().isEmpty();
}

StructuresFile unreadable(QString problem)
{
    return StructuresFile {{}, StructuresFileState::Unreadable, std::move(problem)};
}

} // namespace

QString structuresFilePath()
{
    return appState().strDataPath + QStringLiteral("structures.zqp");
}

StructuresFile loadStoredStructures(const QString& path)
{
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return StructuresFile {};
    const auto read = readTextLines(path);
    if (!read)
        return unreadable(read.error().message);
    QStringList lines = read.value();
    // Blank lines carry nothing; left in, a line of blanks would hide the separator and so
    // empty the list that the next write stores.
    lines.removeIf(isBlank);
    if (lines.isEmpty())
        return StructuresFile {{}, StructuresFileState::Loaded, {}};
    const QString separator = getCSVSeparatorOfLines(lines);
    if (separator.isEmpty())
        return unreadable(platformMessage(
            QStringLiteral("NoCommonSeparator"), QStringLiteral("No separator stands on every line")));
    StructuresFile file {{}, StructuresFileState::Loaded, {}};
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringList fields = splitCSVLine(lines[n], separator);
        // The last element only closes the list of fields. A structure whose name was left
        // blank is still the user's structure: only a line with nothing in it is skipped.
        const QString structure = fields.size() > 2 ? fields[1] : QString();
        if (fields.first().trimmed().isEmpty() && structure.trimmed().isEmpty())
            continue;
        file.entries.append({fields[0], structure});
    }
    return file;
}

Result<void> writeStoredStructures(const QList<StoredStructure>& entries, const QString& path)
{
    QStringList lines;
    lines.reserve(entries.size() + 1);
    lines.append(StructuresFileHeader.toString());
    const QString separator = QStringLiteral(";");
    for (const StoredStructure& entry : entries)
        lines.append(formatCSVLine(
            {singleLineStructure(entry.name), singleLineStructure(entry.structure)}, separator));
    return writeTextLines(path, lines);
}

QString singleLineStructure(const QString& text)
{
    QString line = text;
    line.remove(u'\r');
    line.remove(u'\n');
    return line;
}

} // namespace kalvo
