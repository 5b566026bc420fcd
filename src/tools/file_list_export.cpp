/*
 * Turns rows of the main file list into text for the clipboard and into a table of MP3 or EXIF
 * values. For the clipboard, the entries become neutral lines first, and the plain, RTF and HTML
 * writers all render those same lines, so the three forms agree. For the table, each key is
 * resolved once to a column, then every file is read and gives one row, or none if its reader
 * fails. The EXIF reader is one shared instance, released before each file and after the last. The
 * remaining functions build the list of selectable columns and turn its order and ticks into two
 * parallel texts and back.
 */
#include "tools/file_list_export.h"

#include <algorithm>

#include <QMimeData>
#include <QSet>

#include "app/language.h"
#include "app/product.h"
#include "media/clsMP3Infos.h"
#include "media/clsMdlEXIF.h"

namespace kalvo {

namespace {

const QString PathOnly = QStringLiteral("<PathOnly>");
const QString FileOnly = QStringLiteral("<FileOnly>");
const QString PathFile = QStringLiteral("<PathFile>");
// The most reader elements a language file may list.
constexpr int MaxReaderElements = 200;

// Keys are compared with their letter case, and the first element with a key wins. The key goes
// into the set before the element is moved into the list, because the move may leave it empty.
void appendElement(QList<ExportElement>& elements, QSet<QString>& keys, const QString& text)
{
    std::optional<ExportElement> element = elementFromText(text);
    if (!element || keys.contains(element->key))
        return;
    keys.insert(element->key);
    elements.append(std::move(*element));
}

// A strict order for sorting: entries equal in both folder and name count as equivalent, and the
// stable sort then leaves them as they stood.
bool folderThenNameBefore(const ExportEntry& a, const ExportEntry& b)
{
    // Letter case decides only between texts that are equal without it, so that one folder
    // written in two cases still gives two groups that do not mix.
    auto compare = [](const QString& x, const QString& y) {
        const int folded = x.compare(y, Qt::CaseInsensitive);
        return folded != 0 ? folded : x.compare(y, Qt::CaseSensitive);
    };
    const int folder = compare(a.folder, b.folder);
    return folder != 0 ? folder < 0 : compare(a.name, b.name) < 0;
}

// Both spellings of a folder come out alike, "/a" and "/a/" as "/a/", so they can be compared and
// a name can be appended directly. An empty folder becomes "/".
QString withTrailingSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Begins with a blank so that it can be appended to a name as it is: with the captions "Size" and
// "Modified", " (Size: 1200 Bytes, Modified: ...)". With no option on it is empty, so no bare
// brackets appear.
QString details(const ExportEntry& entry, const FileListOptions& options, const FileListCaptions& captions)
{
    QStringList parts;
    if (options.size)
        parts.append(captions.size + QStringLiteral(": ") + entry.size + QStringLiteral(" Bytes"));
    if (options.created)
        parts.append(captions.created + QStringLiteral(": ") + entry.created);
    if (options.modified)
        parts.append(captions.modified + QStringLiteral(": ") + entry.modified);
    return parts.isEmpty() ? QString() : QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
}

// A line of the list; name lines of the path-once form are marked, as each form indents them
// in its own way.
struct ListLine final {
    QString text;
    bool indented = false;
};

// May reorder the caller's entries; buildFileList passes its own copy.
std::vector<ListLine> listLines(
    std::vector<ExportEntry>& entries, const FileListOptions& options, const FileListCaptions& captions)
{
    // The loop below compares a folder only with the one before it, so files of one folder must
    // stand together or its heading would repeat.
    if (options.output == ListOutput::PathOnce)
        std::stable_sort(entries.begin(), entries.end(), folderThenNameBefore);
    std::vector<ListLine> lines;
    lines.reserve(entries.size());
    QString lastFolder;
    bool first = true;
    for (const ExportEntry& entry : entries) {
        const QString folder = withTrailingSlash(entry.folder);
        const QString extra = details(entry, options, captions);
        switch (options.output) {
        case ListOutput::FileName:
            lines.push_back({entry.name + extra});
            break;
        case ListOutput::FullPath:
            lines.push_back({folder + entry.name + extra});
            break;
        case ListOutput::PathOnce:
            // The files x and y in "/a/" and z in "/b/" give five lines: "/a/", x, y, "/b/", z.
            // The comparison heeds letter case, as the sort does, so "/A/" and "/a/" get a heading
            // each.
            if (first || folder != lastFolder)
                lines.push_back({folder});
            lines.push_back({entry.name + extra, true});
            lastFolder = folder;
            break;
        }
        first = false;
    }
    return lines;
}

// RTF text: the control characters "\", "{" and "}" escaped, and every character beyond 7-bit
// ASCII as its UTF-16 code units ("\uN?"), so names in any script survive the "\ansi" file.
QByteArray rtfEscaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Left bare, these three would start a control word or open or close a group.
        if (u == u'\\' || u == u'{' || u == u'}') {
            out.append('\\').append(char(u));
        } else if (u < 0x80) {
            out.append(char(u));
        } else {
            out.append("\\u").append(QByteArray::number(static_cast<qint16>(u))).append('?');
        }
    }
    return out;
}

// Every line brings its own line break in front, so a blank line separates the heading from the
// list and nothing follows the last line.
QString plainText(const QString& heading, const std::vector<ListLine>& lines)
{
    QString text = heading + QStringLiteral("\r\n");
    for (const ListLine& line : lines)
        text += (line.indented ? QStringLiteral("\r\n  -> ") : QStringLiteral("\r\n")) + line.text;
    return text;
}

// The blank after a control word only ends it and is not shown. "\par" therefore needs three
// blanks before "->" to show the two that the plain form has. Font sizes count in half points: 24
// is 12 points, 20 is 10.
QByteArray rtfText(const QString& stamp, const std::vector<ListLine>& lines)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Courier New;}}\\b\\f0\\fs24\\ ";
    rtf += rtfEscaped(ProductName.toString()) + ":  \\i " + rtfEscaped(stamp) + "\\b0\\i0\\fs20\\par";
    for (const ListLine& line : lines)
        rtf += (line.indented ? "\\par   -> " : "\\par ") + rtfEscaped(line.text);
    return rtf + '}';
}

// "white-space:pre" keeps the indent and any runs of blanks in names, which HTML would otherwise
// fold into one. Names are escaped so that "<" or "&" in them stays text.
QString htmlText(const QString& stamp, const std::vector<ListLine>& lines)
{
    QString html
        = QStringLiteral("<html><body><div style=\"font-family:'Courier New',monospace;white-space:pre\">"
                         "<p style=\"font-size:12pt\"><b>%1:  <i>%2</i></b></p><p style=\"font-size:10pt\">")
              .arg(ProductName.toString().toHtmlEscaped(), stamp.toHtmlEscaped());
    bool first = true;
    for (const ListLine& line : lines) {
        if (!first)
            html += QStringLiteral("<br>");
        html += (line.indented ? QStringLiteral("  -&gt; ") : QString()) + line.text.toHtmlEscaped();
        first = false;
    }
    return html + QStringLiteral("</p></div></body></html>");
}

// What a column of the information list holds, resolved once for all files.
struct InfoColumn final {
    enum class Kind { Folder, Name, Path, Value } kind = Kind::Value;
    // The reader's value: its name, and for the MP3 reader its place in the reader's table.
    QString property;
    // Looked up once per column, so that no name search is needed for each file; stays -1 for the
    // folder, name and path columns.
    int mp3Index = -1;
};

// The three path keys match in any letter case. From any other key the first and last characters
// are cut without a look at them: "<ID3_Artist>", 12 characters, gives the 10 of "ID3_Artist". A
// key under two characters gives an empty name.
InfoColumn infoColumn(const QString& key)
{
    InfoColumn column;
    if (key.compare(PathOnly, Qt::CaseInsensitive) == 0) {
        column.kind = InfoColumn::Kind::Folder;
    } else if (key.compare(FileOnly, Qt::CaseInsensitive) == 0) {
        column.kind = InfoColumn::Kind::Name;
    } else if (key.compare(PathFile, Qt::CaseInsensitive) == 0) {
        column.kind = InfoColumn::Kind::Path;
    } else {
        // The key without its angle brackets.
        column.property = key.size() >= 2 ? key.mid(1, key.size() - 2) : QString();
        column.mp3Index = clsMP3Infos::propertyIndex(column.property);
    }
    return column;
}

// The row of one entry, or nothing when its reader cannot read the file.
std::optional<QStringList> infoRow(
    const ExportEntry& entry, const std::vector<InfoColumn>& columns, ExportMode mode)
{
    // Filled only in MP3 mode, so below it also tells which reader a value comes from.
    std::optional<clsMP3Infos> mp3;
    if (mode == ExportMode::MP3List) {
        mp3.emplace();
        mp3->setFilePath(entry.key);
        if (!mp3->getFileInfos())
            return std::nullopt;
    } else {
        // One instance serves one file, so every file starts with a fresh one.
        releaseObjEXIF();
        if (!objEXIF().Load(entry.key))
            return std::nullopt;
    }
    QStringList row;
    row.reserve(static_cast<qsizetype>(columns.size()));
    for (const InfoColumn& column : columns) {
        switch (column.kind) {
        case InfoColumn::Kind::Folder:
            row.append(withTrailingSlash(entry.folder));
            break;
        case InfoColumn::Kind::Name:
            row.append(entry.name);
            break;
        case InfoColumn::Kind::Path:
            row.append(entry.key);
            break;
        case InfoColumn::Kind::Value:
            // A value the EXIF reader lacks still gives an empty cell; leaving it out would shift
            // the later cells under the wrong columns.
            row.append(exportCellText(mp3 ? mp3->propertyText(column.mp3Index)
                                          : objEXIF().textProperty(column.property).value_or(QString())));
            break;
        }
    }
    return row;
}

} // namespace

// An unknown or empty tag means the plain file list.
ExportMode exportModeOfTag(const QString& tag)
{
    if (tag.compare(QLatin1String("frmMP3List"), Qt::CaseInsensitive) == 0)
        return ExportMode::MP3List;
    if (tag.compare(QLatin1String("frmEXIFList"), Qt::CaseInsensitive) == 0)
        return ExportMode::EXIFList;
    return ExportMode::FileList;
}

QString tagOfExportMode(ExportMode mode)
{
    switch (mode) {
    case ExportMode::MP3List:
        return QStringLiteral("frmMP3List");
    case ExportMode::EXIFList:
        return QStringLiteral("frmEXIFList");
    case ExportMode::FileList:
        break;
    }
    return QStringLiteral("frmFileList");
}

// Only the first "|" divides, so "a|b|c" has the key "a" and the description "b|c". A key thus
// never contains "|", which lets elementOrderText join keys with it and restoreElementChoice split
// them again.
std::optional<ExportElement> elementFromText(const QString& text)
{
    const qsizetype bar = text.indexOf(u'|');
    if (bar <= 0)
        return std::nullopt;
    return ExportElement {text.left(bar), text.mid(bar + 1)};
}

// The path elements end at the first empty text, so a gap in their numbers hides those after it.
// The reader's numbers may have gaps, which is why that loop runs to a fixed limit. Both share one
// set of keys, so a path element wins over a reader element with the same key.
QList<ExportElement> exportElements(ExportMode mode)
{
    const QString section = QStringLiteral("ComboBoxes");
    QList<ExportElement> elements;
    QSet<QString> keys;
    for (int n = 1;; ++n) {
        const QString text = getLngText(section, QStringLiteral("cmbPath-%1").arg(n));
        if (text.isEmpty())
            break;
        appendElement(elements, keys, text);
    }
    if (mode == ExportMode::FileList)
        return elements;
    const QString prefix
        = mode == ExportMode::MP3List ? QStringLiteral("cmbMP3Tag-") : QStringLiteral("cmbExif-");
    for (int n = 1; n <= MaxReaderElements; ++n) {
        const QString text = getLngText(section, prefix + QString::number(n));
        if (!text.isEmpty())
            appendElement(elements, keys, text);
    }
    return elements;
}

// With the elements A, B, C, D, the order "C|X|A" and the marks "001", the result is C, A, B, D
// with only A ticked: X is unknown, and A takes the third mark because it is the third stored key.
void restoreElementChoice(QList<ExportElement>& elements, const QString& order, const QString& checked)
{
    for (ExportElement& element : elements)
        element.checked = false;
    if (order.isEmpty())
        return;
    const QStringList stored = order.split(u'|');
    qsizetype front = 0;
    for (qsizetype n = 0; n < stored.size(); ++n) {
        // Starting at `front` leaves out the elements already placed, so a key stored twice counts
        // only the first time.
        const auto found = std::find_if(elements.begin() + front, elements.end(),
            [&](const ExportElement& element) { return element.key == stored[n]; });
        if (found == elements.end())
            continue;
        const qsizetype at = found - elements.begin();
        elements.move(at, front);
        // A mark text shorter than the order leaves the remaining elements unticked.
        elements[front].checked = n < checked.size() && checked[n] == u'1';
        ++front;
    }
}

QString elementOrderText(const QList<ExportElement>& elements)
{
    QStringList keys;
    for (const ExportElement& element : elements)
        keys.append(element.key);
    return keys.join(u'|');
}

// The nth mark belongs to the nth key of elementOrderText, so both texts must be taken from the
// list in the same state.
QString elementCheckedText(const QList<ExportElement>& elements)
{
    QString marks;
    for (const ExportElement& element : elements)
        marks.append(element.checked ? u'1' : u'0');
    return marks;
}

// The entries come by value because the path-once form sorts them; the caller's order is not
// disturbed.
FileListTexts buildFileList(std::vector<ExportEntry> entries, const FileListOptions& options,
    const FileListCaptions& captions, const QDateTime& now)
{
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd, HH:mm:ss"));
    const std::vector<ListLine> lines = listLines(entries, options, captions);
    FileListTexts texts;
    texts.plain = plainText(ProductName.toString() + QStringLiteral(":  ") + stamp, lines);
    texts.rtf = rtfText(stamp, lines);
    texts.html = htmlText(stamp, lines);
    return texts;
}

// The object has no parent, so the caller must pass it to an owner, such as the clipboard, or
// delete it.
QMimeData* fileListMimeData(const FileListTexts& texts, ClipboardFormat format)
{
    auto* data = new QMimeData;
    data->setText(texts.plain);
    if (format == ClipboardFormat::FormattedText) {
        data->setData(QStringLiteral("text/rtf"), texts.rtf);
        data->setData(QStringLiteral("text/richtext"), texts.rtf);
        data->setHtml(texts.html);
    }
    return data;
}

QString exportCellText(QString value)
{
    // Padding has to go before the replacement, or it would turn into slashes: "Rock", NUL, "Pop",
    // NUL, NUL becomes "Rock/Pop". A value of nothing but NULs becomes empty.
    while (!value.isEmpty() && value.back() == QChar(0))
        value.chop(1);
    return value.replace(QChar(0), u'/');
}

// Unreadable files leave no gap, so a row's index need not match its entry's index, while
// `progress` counts them all the same.
QList<QStringList> readInfoList(const std::vector<ExportEntry>& entries, const QStringList& keys,
    ExportMode mode, const std::function<void(int, int)>& progress)
{
    std::vector<InfoColumn> columns;
    columns.reserve(static_cast<std::size_t>(keys.size()));
    for (const QString& key : keys)
        columns.push_back(infoColumn(key));
    QList<QStringList> rows;
    const int count = static_cast<int>(entries.size());
    for (int i = 0; i < count; ++i) {
        if (progress)
            progress(i + 1, count);
        if (std::optional<QStringList> row = infoRow(entries[static_cast<std::size_t>(i)], columns, mode))
            rows.append(std::move(*row));
    }
    // infoRow releases the reader only before loading a file, so the last file's reader would
    // otherwise stay in memory.
    if (mode == ExportMode::EXIFList)
        releaseObjEXIF();
    return rows;
}

QString exportSeparator(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral(";");
    case 1:
        return QStringLiteral(",");
    case 2:
        return QStringLiteral("\t");
    default:
        return {};
    }
}

} // namespace kalvo
