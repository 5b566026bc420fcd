#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;

namespace kalvo {

// What the export produces: the names on the clipboard, or a CSV file of MP3 or EXIF values.
// The mode is also the name of the window's language and settings section.
enum class ExportMode { FileList, MP3List, EXIFList };

ExportMode exportModeOfTag(const QString& tag);
QString tagOfExportMode(ExportMode mode);

// One row of the main list in the apply scope, with its texts as the list shows them.
struct ExportEntry final {
    QString key {};
    // Ends in "/".
    QString folder {};
    QString name {};
    QString size {};
    QString created {};
    QString modified {};
};

// One column the user can put into the CSV file: its key ("<PathFile>", "<ID3_Artist>") and
// the description the list shows.
struct ExportElement final {
    QString key;
    QString description;
    bool checked = false;

    bool operator==(const ExportElement&) const = default;
};

// "key|description" of the language file; nothing for a text without "|" or without a key.
std::optional<ExportElement> elementFromText(const QString& text);
// The path elements, then (information lists) the reader's elements of the language file, in
// its order; an invalid entry or a key already listed is passed over.
QList<ExportElement> exportElements(ExportMode mode);

// Puts the elements named by the stored keys ("|"-joined) in front, in the stored order, and
// ticks them by the stored characters ("1" ticked); every other element follows unticked in
// its own order. A stored key that names no element takes no place and no character.
void restoreElementChoice(QList<ExportElement>& elements, const QString& order, const QString& checked);
QString elementOrderText(const QList<ExportElement>& elements);
QString elementCheckedText(const QList<ExportElement>& elements);

enum class ListOutput { FileName, FullPath, PathOnce };

struct FileListOptions final {
    ListOutput output = ListOutput::FullPath;
    bool size = false;
    bool created = false;
    bool modified = false;
};

// The captions of the main list's size, created and modified columns, which the details name.
struct FileListCaptions final {
    QString size;
    QString created;
    QString modified;
};

// The list in the clipboard's three forms.
struct FileListTexts final {
    // Heading and lines, CR LF between them.
    QString plain;
    // Rich Text: Courier New, a bold heading with an italic time stamp, the list in 10 points.
    QByteArray rtf;
    QString html;
};

// The heading names the product and `now`; with ListOutput::PathOnce the entries are put in
// order of folder and name and each folder stands once above its files.
FileListTexts buildFileList(std::vector<ExportEntry> entries, const FileListOptions& options,
    const FileListCaptions& captions, const QDateTime& now);

enum class ClipboardFormat { PlainText, FormattedText };

// The clipboard's contents: the plain text alone, or the Rich Text (text/rtf and its alias
// text/richtext) with the HTML form and the plain text beside it, so that every editor finds
// a form it pastes.
QMimeData* fileListMimeData(const FileListTexts& texts, ClipboardFormat format);

// A reader's value as a CSV cell: without the NULs that pad fixed-size fields at its end, and
// with each NUL between values (several values of one ID3v2.4 frame) written as "/", as the
// program writes ID3v2.3 tags, so that the file stays text.
QString exportCellText(QString value);

// The table of the information list: one row per entry its reader can read, one cell per key.
// "<PathOnly>", "<FileOnly>" and "<PathFile>" take the entry's folder, name and key; any other
// key the reader's value of that name without the angle brackets, or "" when it has none.
// `progress` hears the number of each entry (from 1) and the count before it is read.
QList<QStringList> readInfoList(const std::vector<ExportEntry>& entries, const QStringList& keys,
    ExportMode mode, const std::function<void(int, int)>& progress = {});

// The separator of the list's choice: 0 ";", 1 ",", 2 a tab; "" for anything else.
QString exportSeparator(int index);

} // namespace kalvo
