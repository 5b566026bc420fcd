/*
 * Checks the export of a file list as text and as rows of media values. One group covers the
 * choice of elements: reading them from a language file, and storing their order and ticks as two
 * texts that restoreElementChoice applies again. Another builds plain text, RTF and HTML from
 * hand-made entries, with a fixed time and fixed captions so that whole texts can be compared, and
 * packs them for the clipboard. The last reads tag values from small MP3 and JPEG files made in
 * memory and written to a temporary folder.
 */
#include <QMimeData>
#include <QTest>

#include "app/AppState.h"
#include "media/TiffBuilder.h"
#include "media/clsMdlEXIF.h"
#include "media/mp3_bytes.h"
#include "platform/ini_file.h"
#include "support/TestDir.h"
#include "tools/file_list_export.h"

using namespace kalvo;
using namespace kalvo::test;

Q_DECLARE_METATYPE(ListOutput)

namespace {

// Each part has a single digit after the year, so the expected heading also shows the padding with
// zeros.
const QDateTime Now(QDate(2026, 3, 4), QTime(5, 6, 7));
const FileListCaptions Captions {"Size", "Created", "Modified"};

// Entries of two folders, given out of folder order as a sorted main list could hold them.
std::vector<ExportEntry> mixedEntries()
{
    // The fields are full path, folder with its closing slash, name, size, creation time and
    // modification time, all as finished text. /m/a/ appears twice but not in neighbouring
    // entries, and /m/A/ differs from it only in case.
    return {{"/m/b/z.txt", "/m/b/", "z.txt", "1,024", "2020-01-01 10:00:00", "2021-02-02 11:00:00"},
        {"/m/a/y.txt", "/m/a/", "y.txt", "5", "2020-01-01 10:00:00", "2021-02-02 11:00:00"},
        {"/m/A/x.txt", "/m/A/", "x.txt", "7", "2020-01-01 10:00:00", "2021-02-02 11:00:00"},
        {"/m/a/b.txt", "/m/a/", "b.txt", "9", "2020-01-01 10:00:00", "2021-02-02 11:00:00"}};
}

QStringList keysOf(const QList<ExportElement>& elements)
{
    QStringList keys;
    for (const ExportElement& element : elements)
        keys.append(element.key);
    return keys;
}

// The description is derived from the key, so a test can tell whether it moved along with its key.
QList<ExportElement> elements(const QStringList& keys)
{
    QList<ExportElement> list;
    for (const QString& key : keys)
        list.append({key, key.toLower()});
    return list;
}

// A JPEG whose camera maker is padded with NULs, as cameras write fixed-size fields, and whose
// description holds the CSV separator.
QByteArray paddedExifJpeg()
{
    TiffBuilder tiff(true);
    // Each entry is tag, type, count and offset: 271 is the maker and 270 the description, both
    // ASCII. The directory starts at 8 and takes 2 + 2 * 12 + 4 = 30 bytes, so it ends before 50.
    // The maker's nine bytes end before 60, where the description starts. Counts and offsets must
    // be kept in step with the putBytes calls.
    tiff.putIfd(8, {{271, 2, 9, 50}, {270, 2, 10, 60}}, 0);
    tiff.putBytes(50, QByteArray("Canon\0\0\0\0", 9));
    tiff.putBytes(60, QByteArray("Sea; sky\0\0", 10));
    return tiff.jpeg();
}

// An MP3 file with an ID3v2.3 tag whose artist holds the separator and whose comment spans
// two lines.
QByteArray taggedMp3()
{
    // The first byte of a text frame names its encoding. A comment frame follows it with a
    // three-letter language and a description ended by a NUL, here an empty one. The length 5 is
    // needed because the prefix begins with a NUL.
    const QByteArray body = frameV23("TPE1", QByteArray(1, '\0') + "Both; Sides")
        + frameV23("COMM", QByteArray("\0eng\0", 5) + "first\r\nsecond");
    return tag(3, body) + audio();
}

} // namespace

class TestFileListExport final : public QObject {
    Q_OBJECT

private slots:
    // The digits in "checked" belong by position to the keys in "order", while those in "ticks"
    // belong to the resulting list. Keys that are not in the stored order follow in their built-in
    // order.
    void restoresStoredOrderAndTicks_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("ticks");
        QTest::newRow("first use") << ""
                                   << "" << QStringList {"<A>", "<B>", "<C>", "<D>"} << "0000";
        QTest::newRow("full order") << "<D>|<B>|<A>|<C>"
                                    << "1010" << QStringList {"<D>", "<B>", "<A>", "<C>"} << "1010";
        // The digits are C=1, GONE=1, A=0. The gone key uses up its digit, so A stays unticked and
        // does not inherit the 1.
        QTest::newRow("gone key takes no place and no tick")
            << "<C>|<GONE>|<A>"
            << "110" << QStringList {"<C>", "<A>", "<B>", "<D>"} << "1000";
        QTest::newRow("new elements follow unticked")
            << "<B>"
            << "1" << QStringList {"<B>", "<A>", "<C>", "<D>"} << "1000";
        // A has no digit left and counts as unticked.
        QTest::newRow("ticks shorter than order")
            << "<C>|<A>"
            << "1" << QStringList {"<C>", "<A>", "<B>", "<D>"} << "1000";
        // The first B takes 0, the second B is dropped together with its 1, and A takes the third
        // digit. The list B, A, C, D therefore gives 0100.
        QTest::newRow("a key stored twice counts once")
            << "<B>|<B>|<A>"
            << "011" << QStringList {"<B>", "<A>", "<C>", "<D>"} << "0100";
    }

    void restoresStoredOrderAndTicks()
    {
        QFETCH(QString, order);
        QFETCH(QString, checked);
        QList<ExportElement> list = elements({"<A>", "<B>", "<C>", "<D>"});
        // A tick from before must not survive: with nothing stored, the first row still expects
        // 0000.
        list[3].checked = true;
        restoreElementChoice(list, order, checked);
        QTEST(keysOf(list), "keys");
        QTEST(elementCheckedText(list), "ticks");
        QCOMPARE(list[0].description, list[0].key.toLower());
    }

    // The ticked element is in the middle of a changed order, so both texts matter: "<C>|<A>|<B>"
    // and 010. Comparing whole elements covers the descriptions too.
    void storedChoiceReadsBackAsItWasWritten()
    {
        QList<ExportElement> chosen = elements({"<C>", "<A>", "<B>"});
        chosen[1].checked = true;
        QList<ExportElement> fresh = elements({"<A>", "<B>", "<C>"});
        restoreElementChoice(fresh, elementOrderText(chosen), elementCheckedText(chosen));
        QCOMPARE(fresh, chosen);
        QCOMPARE(elementOrderText(chosen), QString("<C>|<A>|<B>"));
    }

    void takesElementsFromTheLanguageFileAndSkipsInvalidOnes()
    {
        TestDir dir;
        // exportElements takes no file name; it depends on the shared application state, so the
        // cache is cleared and the language file set before the first call.
        clearIniCache();
        appState().strLngFile = dir.createFile("t.lng",
            "[ComboBoxes]\r\ncmbPath-1=<PathOnly>|Folder\r\ncmbPath-2=<FileOnly>|Name\r\ncmbPath-4=<Late>|"
            "never\r\n"
            "cmbMP3Tag-1=<ID3_Artist>|Artist\r\ncmbMP3Tag-3=no bar\r\ncmbMP3Tag-4=<FileOnly>|again\r\n"
            "cmbMP3Tag-200=<MP3_Length>|Length\r\ncmbMP3Tag-201=<ID3_Year>|Year\r\ncmbExif-2=<EXIF_Make>|"
            "Maker\r\n");
        // cmbPath-4 is left out, as it comes after the missing number 3.
        QCOMPARE(keysOf(exportElements(ExportMode::FileList)), (QStringList {"<PathOnly>", "<FileOnly>"}));
        // The path elements come first in each mode. Of the MP3 entries, number 3 has no bar,
        // number 4 repeats a key already taken and 201 lies past the last accepted number, while
        // 200 still counts. The gap at 2 does no harm.
        QCOMPARE(keysOf(exportElements(ExportMode::MP3List)),
            (QStringList {"<PathOnly>", "<FileOnly>", "<ID3_Artist>", "<MP3_Length>"}));
        const QList<ExportElement> exif = exportElements(ExportMode::EXIFList);
        // An EXIF list may start at number 2.
        QCOMPARE(keysOf(exif), (QStringList {"<PathOnly>", "<FileOnly>", "<EXIF_Make>"}));
        QCOMPARE(exif.back().description, QString("Maker"));
    }

    // The expected lines leave out the heading. Names and full paths keep the order of the list,
    // but the form with folder lines sorts: /m/A/ comes before /m/a/, and b.txt before y.txt
    // although y.txt was given first.
    void listsTheEntriesInEachOutputForm_data()
    {
        QTest::addColumn<ListOutput>("output");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("lines");
        QTest::newRow("names") << ListOutput::FileName << false << "z.txt\r\ny.txt\r\nx.txt\r\nb.txt";
        QTest::newRow("full paths, list order")
            << ListOutput::FullPath << false << "/m/b/z.txt\r\n/m/a/y.txt\r\n/m/A/x.txt\r\n/m/a/b.txt";
        // Both rows of /m/a/ come under one folder line; /m/A/ is another folder.
        QTest::newRow("each folder once")
            << ListOutput::PathOnce << false
            << "/m/A/\r\n  -> x.txt\r\n/m/a/\r\n  -> b.txt\r\n  -> y.txt\r\n/m/b/\r\n  -> z.txt";
        QTest::newRow("modified only") << ListOutput::FileName << true
                                       << "z.txt (Modified: 2021-02-02 11:00:00)\r\ny.txt (Modified: "
                                          "2021-02-02 11:00:00)\r\nx.txt (Modified: 2021-02-02 11:00:00)\r\n"
                                          "b.txt (Modified: 2021-02-02 11:00:00)";
    }

    void listsTheEntriesInEachOutputForm()
    {
        QFETCH(ListOutput, output);
        FileListOptions options;
        options.output = output;
        QFETCH(bool, modified);
        options.modified = modified;
        const FileListTexts texts = buildFileList(mixedEntries(), options, Captions, Now);
        QFETCH(QString, lines);
        // The heading is followed by an empty line, and the last entry has no line break after it.
        QCOMPARE(texts.plain, "Kalvo:  2026-03-04, 05:06:07\r\n\r\n" + lines);
    }

    // The details always come in the order size, created, modified, inside one pair of brackets.
    // The word "Bytes" is added to the size by the export, as the entry holds only the number.
    void detailsFollowEveryNameLineButNoFolderLine()
    {
        FileListOptions options;
        options.output = ListOutput::PathOnce;
        options.size = options.created = options.modified = true;
        const FileListTexts texts = buildFileList({mixedEntries().front()}, options, Captions, Now);
        QCOMPARE(texts.plain,
            QString("Kalvo:  2026-03-04, 05:06:07\r\n\r\n/m/b/\r\n  -> z.txt (Size: 1,024 Bytes, Created: "
                    "2020-01-01 "
                    "10:00:00, Modified: 2021-02-02 11:00:00)"));
    }

    // With no entries there is no empty line after the heading either, and the RTF must still
    // close its group.
    void anEmptyScopeGivesTheHeadingAlone()
    {
        const FileListTexts texts = buildFileList({}, {}, Captions, Now);
        QCOMPARE(texts.plain, QString("Kalvo:  2026-03-04, 05:06:07\r\n"));
        QCOMPARE(texts.rtf,
            QByteArray(
                "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Courier New;}}\\b\\f0\\fs24\\ Kalvo:  \\i "
                "2026-03-04, 05:06:07\\b0\\i0\\fs20\\par}"));
    }

    // Backslashes, braces and letters beyond ASCII would break the RTF or come out garbled.
    void richTextEscapesWhatRtfWouldReadAsControlsOrMojibake()
    {
        FileListOptions options;
        options.output = ListOutput::PathOnce;
        // The fields left out are empty, which does no harm while no details are asked for.
        const std::vector<ExportEntry> entries {{"/par x\\y/{a}ä€.txt", "/par x\\y/", "{a}ä€.txt"}};
        const FileListTexts texts = buildFileList(entries, options, Captions, Now);
        // RTF writes a character beyond ASCII as its decimal code and a substitute for old
        // readers: ä is 228 and € is 8364, each followed by "?". The backslash is doubled, and the
        // braces get one in front.
        QVERIFY2(texts.rtf.endsWith("\\fs20\\par\\par /par x\\\\y/\\par   -> \\{a\\}\\u228?\\u8364?.txt}"),
            texts.rtf.constData());
        // Section 0 is the heading and section 1 the empty line, so this compares everything from
        // the first folder on. Plain text must carry no escapes.
        QCOMPARE(texts.plain.section("\r\n", 2), QString("/par x\\y/\r\n  -> {a}ä€.txt"));
        // The arrow's own ">" is escaped along with the names.
        QVERIFY(texts.html.contains("  -&gt; {a}ä€.txt"));
    }

    void htmlEscapesNames()
    {
        const std::vector<ExportEntry> entries {{"/f/<b>&.txt", "/f/", "<b>&.txt"}};
        const FileListTexts texts = buildFileList(entries, {}, Captions, Now);
        // The default options give full paths, so the folder is part of the expected text.
        QVERIFY(texts.html.contains("/f/&lt;b&gt;&amp;.txt"));
        QVERIFY(!texts.html.contains("<b>&"));
    }

    void theClipboardGetsRichTextHtmlAndPlainTextOrPlainTextAlone()
    {
        const FileListTexts texts = buildFileList(mixedEntries(), {}, Captions, Now);
        // The caller owns the returned object; the clipboard itself is not touched.
        std::unique_ptr<QMimeData> formatted(fileListMimeData(texts, ClipboardFormat::FormattedText));
        // The same RTF is offered under two type names, because programs differ in which one they
        // ask for.
        QCOMPARE(formatted->data("text/rtf"), texts.rtf);
        QCOMPARE(formatted->data("text/richtext"), texts.rtf);
        QCOMPARE(formatted->html(), texts.html);
        QCOMPARE(formatted->text(), texts.plain);
        std::unique_ptr<QMimeData> plain(fileListMimeData(texts, ClipboardFormat::PlainText));
        // Compares the whole list of formats: with any richer one present, the receiving program
        // could pick that instead of the plain text.
        QCOMPARE(plain->formats(), QStringList {"text/plain"});
        QCOMPARE(plain->text(), texts.plain);
    }

    // The lengths are given explicitly, since a plain literal would end at its first NUL. NULs at
    // the end vanish, and one between two values becomes a slash. Trimming has to win over
    // replacing, or a cell of NULs alone would turn into slashes.
    void cellsLoseTrailingNulsAndKeepNoNulInside_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cell");
        QTest::newRow("padding") << QString::fromLatin1("Canon\0\0\0", 8) << "Canon";
        QTest::newRow("two values") << QString::fromLatin1("Rock\0Pop", 8) << "Rock/Pop";
        QTest::newRow("only NULs") << QString::fromLatin1("\0\0", 2) << "";
        QTest::newRow("plain") << "Abc"
                               << "Abc";
    }

    void cellsLoseTrailingNulsAndKeepNoNulInside()
    {
        QFETCH(QString, value);
        QTEST(exportCellText(value), "cell");
    }

    // The unknown key gives an empty cell, not a missing one, so the columns stay in line with the
    // requested keys. Separator and line break arrive in the cells unchanged.
    void readsMp3ValuesAndLeavesOutFilesItCannotRead()
    {
        TestDir dir;
        const QString tagged = dir.createFile("sub/t.mp3", taggedMp3());
        const std::vector<ExportEntry> entries {
            {dir.filePath("gone.mp3"), dir.path(), "gone.mp3"}, {tagged, dir.path() + "sub/", "t.mp3"}};
        std::vector<std::pair<int, int>> progress;
        const QList<QStringList> rows = readInfoList(entries,
            {"<FileOnly>", "<ID3_Artist>", "<NoSuchValue>", "<PathOnly>", "<PathFile>", "<ID3_Comment>"},
            ExportMode::MP3List, [&](int i, int n) { progress.emplace_back(i, n); });
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0],
            (QStringList {"t.mp3", "Both; Sides", "", dir.path() + "sub/", tagged, "first\r\nsecond"}));
        // Progress counts from 1 and includes the file that could not be read, so it still reaches
        // the total.
        QCOMPARE(progress, (std::vector<std::pair<int, int>> {{1, 2}, {2, 2}}));
    }

    void readsExifValuesWithoutTheirPadding()
    {
        TestDir dir;
        const QString photo = dir.createFile("p.jpg", paddedExifJpeg());
        // Only the start and end markers of a JPEG: a valid beginning but no EXIF data, so this
        // file gives no row.
        const QString plain = dir.createFile("plain.jpg", "\xFF\xD8\xFF\xD9");
        const std::vector<ExportEntry> entries {
            {plain, dir.path(), "plain.jpg"}, {photo, dir.path(), "p.jpg"}, {photo, dir.path(), "p.jpg"}};
        const QList<QStringList> rows = readInfoList(
            entries, {"<EXIF_Make>", "<EXIF_ImageDescription>", "<Tag>"}, ExportMode::EXIFList);
        // Each file is read by a fresh reader, so the second read of one file gives the same row.
        QCOMPARE(rows, (QList<QStringList> {{"Canon", "Sea; sky", ""}, {"Canon", "Sea; sky", ""}}));
    }
};

// Building QMimeData works without a GUI application, so this test needs no display either.
QTEST_GUILESS_MAIN(TestFileListExport)
#include "test_file_list_export.moc"
