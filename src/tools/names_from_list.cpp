/*
 * Works out new names for listed files from a table of old and new values. The list is read into
 * lines of fields, LineIndex maps the old values to line numbers, and namesFromList finds a line
 * for each row, fills in the name structure and then withdraws names that would clash within a
 * folder. Nothing is renamed here: the result holds the proposed names, with the rows and lines
 * that were left out.
 */
#include "tools/names_from_list.h"

#include <algorithm>

#include <QHash>
#include <QSet>

#include "core/csv.h"
#include "core/name_split.h"
#include "core/replace_text.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

// An unchosen column (-1) and a line too short for it both give an empty text, so callers need no
// check.
QString field(const QStringList& fields, int column)
{
    return column >= 0 && column < fields.size() ? fields[column] : QString();
}

// The first line (from the second on) of each old value: by full path, and by name
// in upper case.
struct LineIndex final {
    QHash<QString, int> byPath;
    QHash<QString, int> byName;

    LineIndex(const std::vector<QStringList>& lines, int column)
    {
        // Runs backwards because insert replaces an earlier entry: the first line of a repeated
        // old value is stored last and stays. Stopping at 1 leaves out the header.
        for (int n = static_cast<int>(lines.size()) - 1; n >= 1; --n) {
            const QString old = field(lines[n], column);
            if (old.contains(u'/'))
                byPath.insert(old, n);
            else
                byName.insert(old.toUpper(), n);
        }
    }

    int lineFor(const ListedFile& row) const
    {
        const int byKey = byPath.value(row.key, -1);
        const int byCurrentName = byName.value(row.currentName.toUpper(), -1);
        // With -1 for no match, the larger number is the one found, or -1 if neither was: -1 and 4
        // give 4.
        if (byKey < 0 || byCurrentName < 0)
            return std::max(byKey, byCurrentName);
        return std::min(byKey, byCurrentName);
    }
};

QString buildName(const QString& structure, const QStringList& line, const NameListColumns& columns)
{
    QString name = structure;
    for (int k = 0; k < 4; ++k)
        name = replaceText(
            name, QStringLiteral("<F%1>").arg(k + 1), field(line, columns.values[k]), 1, ReplaceAll, 0);
    return name;
}

// Only a last dot with at most three characters behind it counts as an extension.
QString withOwnExtension(const QString& newName, const QString& currentName)
{
    const QString current = getExtension(currentName, WithDot::Yes);
    const QString theirs = getExtension(newName, WithDot::Yes);
    // The size includes the dot: for a current "x.png", "a.jpg" becomes "a.png", but "a.jpeg" with
    // its five-character extension becomes "a.jpeg.png".
    const QString base = theirs.size() > 4 ? newName : getNameWithoutExt(newName);
    return base + current;
}

QString folderOf(const QString& key)
{
    return key.left(key.lastIndexOf(u'/') + 1);
}

} // namespace

Result<QStringList> readNameListLines(const QString& path)
{
    return readBoundedTextLines(path, MaxNameListLineBytes);
}

Result<std::vector<QStringList>> readNameList(const QString& path, const QString& separator)
{
    Result<QStringList> text = readNameListLines(path);
    if (!text)
        return text.error();
    std::vector<QStringList> lines;
    lines.reserve(text->size());
    for (const QString& line : *text) {
        QStringList fields = splitCSVLine(line, separator);
        fields.removeLast(); // the empty element the splitter puts behind the fields
        lines.push_back(std::move(fields));
    }
    return lines;
}

NamesFromList namesFromList(const std::vector<ListedFile>& rows, const std::vector<QStringList>& lines,
    const NameListColumns& columns, const QString& structure, KeepExtension keepExtension)
{
    NamesFromList result;
    result.newNames.resize(rows.size());
    const LineIndex index(lines, columns.oldName);
    std::vector<bool> used(lines.size(), false);
    QHash<QString, std::vector<int>> byTarget;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int line = columns.oldName < 0 ? -1 : index.lineFor(rows[r]);
        if (line < 0)
            continue;
        // Set before the name is checked, so a line whose name is refused still counts as matched.
        used[line] = true;
        QString name = buildName(structure, lines[line], columns);
        if (keepExtension == KeepExtension::Yes)
            name = withOwnExtension(name, rows[r].currentName);
        if (name.contains(u'/')) {
            result.refusedRows.push_back(static_cast<int>(r));
            continue;
        }
        result.newNames[r] = name;
        byTarget[folderOf(rows[r].key) + name].push_back(static_cast<int>(r));
    }
    for (const std::vector<int>& sharing : byTarget) {
        if (sharing.size() < 2)
            continue;
        // Every row of the clash loses its name, the first one too.
        for (int r : sharing) {
            result.newNames[r].reset();
            result.sharedNameRows.push_back(r);
        }
    }
    // The hash gives its groups in no fixed order.
    std::sort(result.sharedNameRows.begin(), result.sharedNameRows.end());
    for (std::size_t n = 1; n < lines.size(); ++n)
        if (!used[n] && !field(lines[n], columns.oldName).isEmpty())
            result.unmatchedLines.push_back(static_cast<int>(n) + 1);
    return result;
}

} // namespace kalvo
