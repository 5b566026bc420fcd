#include "core/csv.h"

#include <algorithm>
#include <array>

#include <QLocale>

#include "platform/language_lookup.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

constexpr QChar Quote = u'"';

// An empty separator is never found, so a line without one is a single field.
qsizetype findSeparator(QStringView line, QStringView separator, qsizetype from)
{
    if (separator.isEmpty() || from >= line.size())
        return -1;
    return line.indexOf(separator, from);
}

// The position of the quote that closes a quoted field whose text begins at `from`, or -1.
// `content` receives the field's text with every doubled quote made single.
qsizetype findClosingQuote(QStringView line, qsizetype from, QString& content)
{
    for (qsizetype k = from; k < line.size(); ++k) {
        if (line[k] != Quote) {
            content += line[k];
        } else if (k + 1 < line.size() && line[k + 1] == Quote) {
            content += Quote;
            ++k;
        } else {
            return k;
        }
    }
    return -1;
}

// Reads the field that opens with the quote at `open`; returns where scanning goes on.
qsizetype readQuotedField(QStringView line, qsizetype open, QStringView separator, QStringList& fields)
{
    QString content;
    const qsizetype close = findClosingQuote(line, open + 1, content);
    if (close < 0) {
        // A quote that is never closed: the field runs to the next separator as it stands.
        const qsizetype sep = findSeparator(line, separator, open + 1);
        const qsizetype end = sep < 0 ? line.size() : sep;
        fields.append(line.sliced(open + 1, end - open - 1).toString());
        return sep < 0 ? line.size() : sep + separator.size();
    }
    const qsizetype sep = findSeparator(line, separator, close + 1);
    if (sep < 0) {
        fields.append(content);
        return close + 1;
    }
    // Files in the wild may carry text between the closing quote and the separator; the
    // field keeps it up to the character in front of the separator, as the files written
    // by earlier versions were always read.
    content += line.sliced(close, sep - 1 - close);
    fields.append(content);
    return sep + separator.size();
}

QString separatorOfLines(const QStringList& lines)
{
    static constexpr std::array<char16_t, 3> Candidates = {u'\t', u',', u';'};
    std::array<bool, 3> onEveryLine {true, true, true};
    bool anyLine = false;
    for (const QString& line : lines) {
        // An empty line (a trailing one, or one between blocks) says nothing about the format.
        if (line.isEmpty())
            continue;
        anyLine = true;
        for (std::size_t k = 0; k < Candidates.size(); ++k)
            onEveryLine[k] = onEveryLine[k] && line.contains(QChar(Candidates[k]));
    }
    if (!anyLine || std::count(onEveryLine.begin(), onEveryLine.end(), true) != 1)
        return {};
    const auto found = std::find(onEveryLine.begin(), onEveryLine.end(), true) - onEveryLine.begin();
    return QString(QChar(Candidates[static_cast<std::size_t>(found)]));
}

// A decimal number text: an optional sign, digits, at most one "." or ",".
bool isDecimalNumberText(QStringView text)
{
    qsizetype k = 0;
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-'))
        ++k;
    int digits = 0;
    int marks = 0;
    for (; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if ((c == u'.' || c == u',') && ++marks == 1)
            continue;
        else
            return false;
    }
    return digits > 0;
}

QString localisedNumber(QString text)
{
    const QString decimalSign = QLocale().decimalPoint();
    text.replace(u',', decimalSign);
    text.replace(u'.', decimalSign);
    return text;
}

QString writtenField(const QString& text, QStringView separator)
{
    // Enclosing is needed for the separator, and also where the reader would otherwise drop
    // leading blanks or take a leading quote for an opening one.
    // A line break would end the line in the middle of the field; the readers read line by
    // line, so the break is dropped, as the stored structures drop theirs.
    QString field = text;
    field.remove(u'\r');
    field.remove(u'\n');
    const bool enclose = field.contains(separator) || field.startsWith(u' ') || field.startsWith(Quote);
    if (enclose) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field.prepend(Quote).append(Quote);
    }
    return field.append(separator);
}

CsvListItem itemFromFields(const QStringList& fields, int lineNumber, int columns, NumberFields numbers)
{
    CsvListItem item;
    item.key = QStringLiteral("K") + QString::number(lineNumber);
    const QString& first = fields.first();
    item.text = first.mid(first.indexOf(u'|') + 1);
    qsizetype last = fields.size() - 1;
    if (columns >= 0)
        last = std::min<qsizetype>(last, std::max(columns - 1, 0));
    for (qsizetype j = 1; j <= last; ++j) {
        const bool localise = numbers == NumberFields::Localise && isDecimalNumberText(fields[j]);
        item.subItems.append(localise ? localisedNumber(fields[j]) : fields[j]);
    }
    return item;
}

Result<void> refuseEmptySeparator(const QString& path)
{
    return Error {ErrorCode::Other, path,
        platformMessage(QStringLiteral("NoSeparatorGiven"), QStringLiteral("No separator was given"))};
}

} // namespace

QString getCSVSeparator(const QString& path)
{
    const auto lines = readTextLines(path);
    return lines ? separatorOfLines(*lines) : QString();
}

QString getCSVSeparatorOfLines(const QStringList& lines)
{
    return separatorOfLines(lines);
}

QStringList splitCSVLine(QStringView line, QStringView separator)
{
    QStringList fields;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] == u' ') {
            ++i;
        } else if (line[i] == Quote) {
            i = readQuotedField(line, i, separator, fields);
        } else {
            const qsizetype sep = findSeparator(line, separator, i);
            const qsizetype end = sep < 0 ? line.size() : sep;
            fields.append(line.sliced(i, end - i).toString());
            i = sep < 0 ? line.size() : sep + separator.size();
        }
    }
    fields.append(QString());
    return fields;
}

QString formatCSVLine(const QStringList& fields, QStringView separator)
{
    QString line;
    for (const QString& field : fields)
        line += writtenField(field, separator);
    return line;
}

void loadCSVToListView(
    const QString& path, FirstLine firstLine, QList<CsvListItem>& list, int columns, NumberFields numbers)
{
    const auto lines = readTextLines(path);
    if (!lines)
        return;
    const QString separator = separatorOfLines(*lines);
    if (separator.isEmpty())
        return;
    list.clear();
    bool headerPassed = firstLine == FirstLine::Include;
    int lineNumber = 0;
    for (const QString& line : *lines) {
        if (!headerPassed) {
            headerPassed = !line.isEmpty();
            continue;
        }
        ++lineNumber;
        const QStringList fields = splitCSVLine(line, separator);
        if (fields.size() < 2 || fields.first().trimmed().isEmpty())
            continue;
        list.append(itemFromFields(fields.first(fields.size() - 1), lineNumber, columns, numbers));
    }
}

Result<void> writeCSVFile(
    const QString& path, const QList<QStringList>& rows, const QStringList& header, const QString& separator)
{
    if (separator.isEmpty())
        return refuseEmptySeparator(path);
    QStringList lines;
    lines.reserve(rows.size() + 1);
    lines.append(formatCSVLine(header, separator));
    for (const QStringList& row : rows)
        lines.append(formatCSVLine(row, separator));
    return writeTextLines(path, lines);
}

Result<void> writeListViewToCSV(
    const QString& path, const QList<CsvListItem>& list, const QString& headerLine, const QString& separator)
{
    if (separator.isEmpty())
        return refuseEmptySeparator(path);
    QStringList lines;
    lines.reserve(list.size() + 1);
    if (!headerLine.isEmpty())
        lines.append(headerLine);
    for (const CsvListItem& item : list)
        lines.append(formatCSVLine(QStringList {item.text} + item.subItems, separator));
    return writeTextLines(path, lines);
}

} // namespace kalvo
