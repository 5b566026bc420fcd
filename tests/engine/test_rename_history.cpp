/*
 * Tests how the rename history is encoded, read, undone, cleared, sorted and rewritten, against
 * real files in temporary folders. Most tests write history lines, load them as entries, mark some
 * as selected and undo or clear them while a ScriptedPrompt answers the question, then compare the
 * report, the remaining entries and the disk. init() gives each test fresh application state and
 * no history in the shared m_data folder, where historyFilePath() leads. Created files hold their
 * own first name as content, so "a=b" from diskState is the file made as b that now bears the name
 * a.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <QRegularExpression>
#include <QTest>

#include "app/AppState.h"
#include "engine/RenameFixture.h"
#include "engine/detail/RenameContext.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "platform/file_system.h"
#include "support/ChildStatus.h"
#include "support/FailingCalls.h"
#include "support/FileSizeLimit.h"
#include "support/FullDisk.h"
#include "support/ScriptedPrompt.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

// A complete line as it stands in the file, CRLF included. The fixed stamp lets tests compare
// whole histories byte for byte.
QByteArray line(const QString& folder, const QString& oldName, const QString& newName)
{
    return historyLine("20240102030405", folder, oldName, newName).toUtf8() + "\r\n";
}

// Lists entries in their order as old>new, and an incomplete one as its raw line, so one
// comparison covers content and order alike.
QStringList undoneNames(const QList<HistoryEntry>& entries)
{
    QStringList names;
    for (const HistoryEntry& entry : entries)
        names.push_back(entry.complete ? entry.oldName + u'>' + entry.newName : entry.rawLine);
    return names;
}

// A history of the renames a>b and c>d; with `killedUndo`, an undo of c>d that was killed
// after its rename leaves its line and c back under its old name, so that loading the history
// settles it.
void writeRenamedHistory(const test::TestDir& dir, const QString& history, bool killedUndo)
{
    // The files stand as the history should find them: b after a>b, and d after c>d, or c once
    // more if the killed undo had already renamed it back.
    test::createFiles(dir, {"b", killedUndo ? "c" : "d"});
    QByteArray bytes = line(dir.path(), "a", "b") + line(dir.path(), "c", "d");
    // The undo's line repeats the line of c>d with a further field. chopped(2) removes the CRLF so
    // that "undo"c continues the same line.
    if (killedUndo)
        bytes += line(dir.path(), "c", "d").chopped(2) + "\"undo\"c\r\n";
    // The path is a parameter because the history may be written to a link's target instead of
    // historyFilePath().
    QFile file(history);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// Each of the history window's rewrites: its settling load, a clearing of all it shows, and an
// undo of its first entry. Whether it said that it failed.
bool rewriteAsTheWindowDoes(const QString& operation)
{
    // The prompt has to stay in scope during the operation, since clearing and undoing ask first.
    // The settling load asks nothing and leaves the Yes unused.
    test::ScriptedPrompt prompt({PromptAnswer::Yes});
    if (operation == u"settling load")
        return !readSettledHistory().ok();
    // Clearing gets the full list, so no line remains; the undo below selects just the first
    // entry, a>b, and keeps c>d.
    QList<HistoryEntry> entries = loadHistoryData();
    if (operation == u"clearing")
        return !clearHistory(entries).failures.isEmpty();
    entries.first().selected = true;
    return !undoSelectedRenamings(entries).failures.isEmpty();
}

// The kept column holds the lines a successful operation leaves. For the settling load that is
// a>b, because c is back under its old name and the line c>d is done with.
void addRewriteRows()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("kept");
    addRow("settling load", QStringLiteral("settling load"), QStringList {"a>b"});
    addRow("clearing", QStringLiteral("clearing"), QStringList());
    addRow("undo", QStringLiteral("undo"), QStringList {"c>d"});
}

// A rewrite that renames a new file over the history changes its inode, while appending keeps it.
// lstat looks at the entry itself and does not follow a link; a failure gives 0.
ino_t inodeOf(const QString& path)
{
    // The keyword struct is needed here, since stat is also the name of a function.
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

class TestRenameHistory final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each of its data rows.
    void init()
    {
        resetAppState();
        appState().strDataPath = m_data.path();
        // The folder outlives the single test, so the preceding one may have left a history, a
        // FIFO or a link here. Removing a link leaves its target alone.
        QFile::remove(historyFilePath());
    }

    // Quote, CR, LF and bar are written as a bar and two hex digits; other characters stay. The
    // quote separates fields and the line break ends a line, so neither may appear raw in a name.
    void fieldsCarryEveryNameTheRunAccepts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoded");
        addRow("plain/unchanged", QStringLiteral("photo 1.jpg"), QStringLiteral("photo 1.jpg"));
        addRow("quote/escaped", QStringLiteral("say \"hi\".txt"), QStringLiteral("say |22hi|22.txt"));
        addRow("line breaks/escaped", QStringLiteral("a\r\nb"), QStringLiteral("a|0D|0Ab"));
        // The bar must be escaped as well: a|22 written as it is would be read back as a and a
        // quote.
        addRow("bar/escaped itself", QStringLiteral("a|22"), QStringLiteral("a|7C22"));
        addRow("other/non-Latin kept", QStringLiteral("Ärger ✓"), QStringLiteral("Ärger ✓"));
        // The bar to escape is the fifteenth character, after a long stretch that needs nothing
        // done.
        addRow("long/escape past the eighth character", QStringLiteral("holiday 2024 b|"),
            QStringLiteral("holiday 2024 b|7C"));
        addRow("long/non-Latin past the eighth character", QStringLiteral("holiday 2024 \u00E9t\u00E9.jpg"),
            QStringLiteral("holiday 2024 \u00E9t\u00E9.jpg"));
        addRow("other/non-Latin beside escapes", QStringLiteral("Ärger \"✓\"|\n"),
            QStringLiteral("Ärger |22✓|22|7C|0A"));
    }
    void fieldsCarryEveryNameTheRunAccepts()
    {
        QFETCH(QString, name);
        QFETCH(QString, encoded);
        QCOMPARE(encodeHistoryField(name), encoded);
        QCOMPARE(decodeHistoryField(encoded), name);
        // The run's byte-wise form of the field.
        QByteArray bytes("x");
        // The field is appended: the x already in the buffer must remain in front of it.
        appendHistoryField(bytes, name);
        QCOMPARE(bytes, "x" + encoded.toUtf8());
        // The new name always ends in a quote here, so each row also checks that a quote inside a
        // name is not taken for the end of a field.
        const HistoryEntry entry = parseHistoryLine(historyLine("20240102030405", "/f/", name, name + u'"'));
        QVERIFY(entry.complete);
        QCOMPARE(entry.oldName, name);
        QCOMPARE(entry.newName, name + u'"');
    }

    // The history file's handle writes plain lines in place and others field by field: either way
    // each line is the one historyLine makes.
    void historyFileWritesTheLinesHistoryLineMakes_data() { fieldsCarryEveryNameTheRunAccepts_data(); }
    void historyFileWritesTheLinesHistoryLineMakes()
    {
        QFETCH(QString, name);
        // The name under test appears as old name, as new name and in all three fields at once,
        // the folder included.
        const QList<QStringList> lines {{"/f/", name, "plain"}, {"/f/", "plain", name}, {name, name, name}};
        {
            // The handle lives in this block alone, so it is gone before the file is read back.
            detail::HistoryFile history;
            QVERIFY(history.open(historyFilePath()).ok());
            for (const QStringList& fields : lines)
                QVERIFY(history.write(fields[0], fields[1], fields[2]).ok());
        }
        QFile written(historyFilePath());
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Every line ends in CRLF, so splitting at LF leaves a CR on each piece and an empty piece
        // at the end: three lines make four pieces. A raw LF from a name would make more.
        const QList<QByteArray> content = written.readAll().split('\n');
        QCOMPARE(content.size(), lines.size() + 1);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // write() takes no stamp, so the expected line borrows the one in the first 14
            // characters of the written line.
            const QString stamp = QString::fromLatin1(content[i].left(14));
            QCOMPARE(content[i], historyLine(stamp, lines[i][0], lines[i][1], lines[i][2]).toUtf8() + '\r');
        }
    }

    void linesOfThePlainFormatReadAsTheyStand()
    {
        // A bar that does not begin an escape is plain text: neither "b." nor "zz" is a pair of
        // hex digits, so both names keep their bars.
        const HistoryEntry entry
            = parseHistoryLine(QStringLiteral("20231231235959\"C:\\Pics\\\"a|b.jpg\"b|zz"));
        QCOMPARE(entry.stamp, QStringLiteral("20231231235959"));
        QCOMPARE(entry.folder, QStringLiteral("C:\\Pics\\"));
        QCOMPARE(entry.oldName, QStringLiteral("a|b.jpg"));
        QCOMPARE(entry.newName, QStringLiteral("b|zz"));
        QCOMPARE(entry.columnText(0), QStringLiteral("2023-12-31, 23:59:59"));
        QVERIFY(!entry.canUndo());
    }

    void shortLinesAreShownNeverUndoneAndKeptAsTheyAre()
    {
        test::TestDir dir;
        test::createFiles(dir, {"new"});
        // This line ends after the old name. Without a new name the entry is incomplete.
        QByteArray bytes = "20200101000000\"" + dir.path().toUtf8() + "\"old\r\n";
        bytes += "\r\n";
        bytes += line(dir.path(), "old", "new");
        bytes += "broken line \xE9\r\n";
        QVERIFY(replaceFileContents(historyFilePath(), bytes).ok());

        QList<HistoryEntry> entries = loadHistoryData();
        // Four lines were written, but the empty one makes no entry.
        QCOMPARE(entries.size(), 3);
        QVERIFY(!entries[0].complete && !entries[0].canUndo());
        QVERIFY(entries[1].complete && entries[1].canUndo());
        // A line that is not UTF-8 reads as Windows-1252 beside UTF-8 lines.
        QCOMPARE(entries[2].rawLine, QStringLiteral("broken line é"));

        // Incomplete entries are selected as well: the undo has to pass over them without counting
        // a failure.
        for (HistoryEntry& entry : entries)
            entry.selected = true;
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        const HistoryReport report = undoSelectedRenamings(entries);
        QCOMPARE(report.undone, 1);
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(test::diskState(dir), QStringList {"old=new"});
        QCOMPARE(undoneNames(loadHistoryData()),
            (QStringList {"20200101000000\"" + dir.path() + "\"old", "broken line é"}));
    }

    void undoRenamesSelectedFoundEntriesBackAndKeepsTheRest()
    {
        test::TestDir dir;
        test::createFiles(dir, {"b", "d", "f", "x", "h\"q"});
        // Five cases in one history: a>b and g>h"q can go back, c>d stays unselected, the file of
        // e>gone is missing, and the old name of x>f is taken again.
        const QByteArray bytes = line(dir.path(), "a", "b") + line(dir.path(), "c", "d")
            + line(dir.path(), "e", "gone") + line(dir.path(), "x", "f") + line(dir.path(), "g", "h\"q");
        QVERIFY(replaceFileContents(historyFilePath(), bytes).ok());
        QList<HistoryEntry> entries = loadHistoryData();
        QCOMPARE(entries.size(), 5);
        QVERIFY(!entries[2].fileFound);
        // Index 1, the entry c>d, is left out although its file exists.
        for (const int i : {0, 2, 3, 4})
            entries[i].selected = true;

        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        const HistoryReport report = undoSelectedRenamings(entries);

        QCOMPARE(prompt.askedTexts(), QStringList {"MsgText18"});
        QCOMPARE(prompt.requests().front().defaultAnswer, PromptAnswer::No);
        // a and g came back. e>gone was selected too, but a missing file is skipped and does not
        // count as a failure.
        QCOMPARE(report.undone, 2);
        // x exists again: the rename back is refused and nothing is replaced.
        QCOMPARE(report.failures.size(), 1);
        QCOMPARE(report.failures.first().messageKey(), QStringLiteral("MsgText05"));
        QCOMPARE(report.failures.first().source, dir.path() + "f");
        // The undo removes finished entries from the caller's list, and the file must then hold
        // the same lines in the same order.
        QCOMPARE(undoneNames(entries), (QStringList {"c>d", "e>gone", "x>f"}));
        QCOMPARE(undoneNames(loadHistoryData()), undoneNames(entries));
        QCOMPARE(test::diskState(dir), (QStringList {"a=b", "d=d", "f=f", "g=h\"q", "x=x"}));
    }

    // A history that names many files of a folder has that folder read whole instead of each
    // file looked up: which entries find their file must not depend on it.
    void entriesFindTheirFilesWhetherTheFolderIsReadWholeOrNot_data()
    {
        QTest::addColumn<int>("lines");
        // Five lines bring each kind of entry once, 120 lines bring each 24 times.
        addRow("a few lines", 5);
        addRow("many lines of one folder", 120);
    }

    void entriesFindTheirFilesWhetherTheFolderIsReadWholeOrNot()
    {
        QFETCH(int, lines);
        test::TestDir dir;
        test::TestDir elsewhere;
        const QString target = elsewhere.createFile("target", "x");
        // KindCount is 5 and serves as the divisor that makes the kinds take turns. The remainder
        // never reaches it; its case below merely completes the switch.
        enum Kind { File, Missing, Folder, LinkToFile, DanglingLink, KindCount };
        QByteArray bytes;
        QList<bool> expected;
        for (int i = 0; i < lines; ++i) {
            const QString name = QStringLiteral("new_%1").arg(i);
            const QString path = dir.path() + name;
            switch (static_cast<Kind>(i % KindCount)) {
            case File:
                dir.createFile(name, "x");
                break;
            case Missing:
            case KindCount:
                break;
            case Folder:
                QVERIFY(QDir().mkdir(path));
                break;
            case LinkToFile:
                QVERIFY(QFile::link(target, path));
                break;
            case DanglingLink:
                QVERIFY(QFile::link(elsewhere.path() + "gone", path));
                break;
            }
            // A link counts as found if it leads to a file; a folder and a dangling link do not.
            expected.push_back(i % KindCount == File || i % KindCount == LinkToFile);
            bytes += line(dir.path(), QStringLiteral("old_%1").arg(i), name);
        }
        // A line of another folder between them, and one that names a folder no more.
        bytes += line(elsewhere.path(), "old", "target");
        // new_0 does exist in dir, so a lookup by name that ignored the missing folder would
        // wrongly find it.
        bytes += line(dir.path() + "gone/", "old", "new_0");
        // In the order of the two lines just added: the target elsewhere exists, the folder gone/
        // does not.
        expected << true << false;
        QVERIFY(replaceFileContents(historyFilePath(), bytes).ok());

        const QList<HistoryEntry> entries = loadHistoryData();
        QCOMPARE(entries.size(), expected.size());
        QList<bool> found;
        for (const HistoryEntry& entry : entries)
            found.push_back(entry.fileFound);
        QCOMPARE(found, expected);
    }

    // An empty folder column stands for the real folder sub/ made by the test; a filled one is
    // recorded as it is.
    void undoNeverActsOutsideTheRecordedFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("oldName");
        addRow("old name/climbs up", QString(), QStringLiteral("../escaped"));
        addRow("old name/dot dot", QString(), QStringLiteral(".."));
        addRow("folder/relative", QStringLiteral("relative/"), QStringLiteral("a"));
    }
    void undoNeverActsOutsideTheRecordedFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, oldName);
        test::TestDir dir;
        test::createFiles(dir, {"sub/new"});
        const QString recordedFolder = folder.isEmpty() ? dir.path() + "sub/" : folder;
        QVERIFY(replaceFileContents(historyFilePath(), line(recordedFolder, oldName, "new")).ok());
        QList<HistoryEntry> entries = loadHistoryData();
        QVERIFY(!entries.first().canUndo());
        entries.first().selected = true;
        // Loading has already ruled the entry out. Setting the flag by hand makes the undo itself
        // refuse, whatever the caller's list claims.
        entries.first().fileFound = true;

        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        const HistoryReport report = undoSelectedRenamings(entries);
        QCOMPARE(report.undone, 0);
        // Unlike a missing file or an incomplete line, this refusal is reported as a failure.
        QCOMPARE(report.failures.size(), 1);
        // A file renamed to ../escaped would appear here beside sub/.
        QCOMPARE(test::diskState(dir), QStringList {"sub/"});
        QVERIFY(fileExists(dir.filePath("sub/new")));
    }

    void answeringNoChangesNothing()
    {
        test::TestDir dir;
        test::createFiles(dir, {"b"});
        QVERIFY(replaceFileContents(historyFilePath(), line(dir.path(), "a", "b")).ok());
        QList<HistoryEntry> entries = loadHistoryData();
        entries.first().selected = true;
        // One No for the undo's question and one for the clearing's.
        test::ScriptedPrompt prompt({PromptAnswer::No, PromptAnswer::No});
        QVERIFY(!undoSelectedRenamings(entries).confirmed);
        QVERIFY(!clearHistory(entries).confirmed);
        QCOMPARE(prompt.askedTexts(), (QStringList {"MsgText18", "MsgText19"}));
        // Neither the list in memory nor, as the last line checks, the file may lose the entry.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(test::diskState(dir), QStringList {"b=b"});
        QCOMPARE(loadHistoryData().size(), 1);
    }

    void clearingEmptiesTheFileAndAnUndoAfterwardsRenamesNothing()
    {
        test::TestDir dir;
        test::createFiles(dir, {"b"});
        QVERIFY(replaceFileContents(historyFilePath(), line(dir.path(), "a", "b")).ok());
        QList<HistoryEntry> entries = loadHistoryData();
        test::ScriptedPrompt prompt({PromptAnswer::Yes, PromptAnswer::Yes});
        QVERIFY(clearHistory(entries).confirmed);
        QVERIFY(entries.isEmpty());
        QCOMPARE(QFileInfo(historyFilePath()).size(), 0);
        // b is still there and could be renamed back, but the cleared list no longer names it.
        QCOMPARE(undoSelectedRenamings(entries).undone, 0);
        QCOMPARE(test::diskState(dir), QStringList {"b=b"});
    }

    // In these runs old and new names overlap, so the order of the renames back matters. In the
    // renumbering, 3 can become 2 only once 2 has become 1; in a swap both old names are taken
    // from the start.
    void undoOfAWholeRunTakesOnePass_data()
    {
        QTest::addColumn<QStringList>("rows");
        addRow("swap", QStringList {"a>b", "b>a"});
        addRow("rotation", QStringList {"a>b", "b>c", "c>a"});
        QStringList renumbering;
        for (int i = 1; i <= 50; ++i)
            renumbering.push_back(QString::number(i) + u'>' + QString::number(i + 1));
        addRow("renumbering/1..50 to 2..51", renumbering);
        addRow("chain and swap", QStringList {"a>b", "b>c", "x>y", "y>x"});
    }
    void undoOfAWholeRunTakesOnePass()
    {
        QFETCH(QStringList, rows);
        appState().boolProtocolRen = true;
        test::TestDir dir;
        test::createFilesOfRows(dir, rows);
        const QStringList before = test::diskState(dir);
        FileListStore store;
        test::listFiles(dir, store, rows);
        QVERIFY(!renameFiles(store, AllRows).hasFailures());
        // Guards the final comparison, which would also hold if the run had renamed nothing. A
        // swap leaves the same names, so it shows in the contents alone.
        QVERIFY(test::diskState(dir) != before);

        QList<HistoryEntry> entries = loadHistoryData();
        // One line per row, even for a swap, which cannot be done without a name in between.
        QCOMPARE(entries.size(), rows.size());
        for (HistoryEntry& entry : entries)
            entry.selected = true;
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        const HistoryReport report = undoSelectedRenamings(entries);

        QVERIFY(report.failures.isEmpty());
        QCOMPARE(report.undone, rows.size());
        QCOMPARE(test::diskState(dir), before);
        QVERIFY(entries.isEmpty());
        QVERIFY(loadHistoryData().isEmpty());
    }

    void historyOnAFullDiskHoldsOnlyCompleteLines()
    {
        // The lines cannot all fit: apart from the folder each takes at least 70 bytes, so 3000 of
        // them need over 210,000 bytes against the 65,536 here.
        test::FullDisk disk(64 * 1024);
        QVERIFY(disk.isActive());
        appState().strDataPath = disk.path();
        appState().boolProtocolRen = true;
        // The files to rename lie outside the small disk, so that a shortage of space hits the
        // history and not the renames.
        test::TestDir dir;
        FileListStore store;
        QStringList rows;
        for (int i = 0; i < 3000; ++i) {
            const QString name = QStringLiteral("file %1 with a longer name").arg(i);
            dir.createFile(name);
            rows.push_back(name + u'>' + name + u'x');
        }
        test::listFiles(dir, store, rows);

        const RenameReport report = renameFiles(store, AllRows);

        // Renaming goes on past the first line that cannot be written: every file takes its
        // new name, the history holds complete lines only, and each line it could not hold
        // is listed.
        QCOMPARE(report.renamedKeys.size(), rows.size());
        QFile file(historyFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Some lines must have been written, otherwise the checks on complete lines would have
        // nothing to look at.
        QVERIFY(!bytes.isEmpty());
        QVERIFY(bytes.endsWith("\r\n"));
        // Dropping the last CRLF first avoids an empty piece after it; the other lines keep a CR,
        // which the loop removes.
        const QList<QByteArray> lines = bytes.chopped(2).split('\n');
        QVERIFY(lines.size() < rows.size());
        // Each row is accounted for once, either by its line or by a failure.
        QCOMPARE(report.failures.size(), rows.size() - lines.size());
        QCOMPARE(test::failureKeys(report).filter("MsgHistoryLineNotWritten").size(), report.failures.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray text = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const HistoryEntry entry = parseHistoryLine(QString::fromUtf8(text));
            QVERIFY2(entry.complete && entry.newName == entry.oldName + u'x', lines[i].constData());
            QVERIFY(entry.fileFound);
        }
        QCOMPARE(dir.entries().filter(QRegularExpression("x$")).size(), rows.size());
    }

    void historyThatIsNotARegularFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        addRow("special/FIFO", QStringLiteral("fifo"));
        addRow("special/link to /dev/zero", QStringLiteral("/dev/zero"));
        addRow("special/link to /dev/null", QStringLiteral("/dev/null"));
    }
    // Opening a FIFO for writing can block until a reader comes, /dev/zero can be read without
    // end, and /dev/null swallows what is written. The history must be refused for its kind before
    // any of this matters.
    void historyThatIsNotARegularFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        const QByteArray history = QFile::encodeName(historyFilePath());
        QVERIFY(kind == u"fifo" ? ::mkfifo(history.constData(), 0600) == 0
                                : ::symlink(QFile::encodeName(kind).constData(), history.constData()) == 0);
        appState().boolProtocolRen = true;
        test::TestDir dir;
        test::createFiles(dir, {"a", "b"});
        FileListStore store;
        test::listFiles(dir, store, {"a>c", "b>d"});

        const RenameReport report = renameFiles(store, AllRows);
        // The history is told of once; renaming goes on, and each line it could not take is
        // listed.
        QCOMPARE(test::failureKeys(report),
            (QStringList {"MsgHistoryNotOpened", "MsgHistoryLineNotWritten", "MsgHistoryLineNotWritten"}));
        QCOMPARE(report.renamedKeys.size(), 2);
        QCOMPARE(test::diskState(dir), (QStringList {"c=a", "d=b"}));
        QVERIFY(!readHistoryData().ok());
        QList<HistoryEntry> none;
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        // The clearing has to report a failure even though its list is empty.
        QVERIFY(!clearHistory(none).failures.isEmpty());
        struct stat info { };
        // lstat sees the link itself, so a regular file put in its place would be noticed.
        QVERIFY(::lstat(history.constData(), &info) == 0);
        QVERIFY(kind == u"fifo" ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode));
    }

    // The clearing keeps the lines its list did not show (another Kalvo wrote them): a rewrite of
    // those that stops part-way.
    void rewriteThatFailsLeavesTheOldHistory()
    {
        // Each line is 24 bytes, 1200 in all. Clearing one entry leaves 49 lines, or 1176 bytes,
        // to rewrite, and the limit of 600 stops that about half-way.
        const QByteArray bytes = line("/f/", "a", "b").repeated(50);
        QVERIFY(replaceFileContents(historyFilePath(), bytes).ok());
        QList<HistoryEntry> entries = loadHistoryData().mid(0, 1);
        {
            // The limit applies within this block; the history is read back after it.
            test::FileSizeLimit limit(bytes.size() / 2);
            QVERIFY(limit.isActive());
            test::ScriptedPrompt prompt({PromptAnswer::Yes});
            QVERIFY(!clearHistory(entries).failures.isEmpty());
        }
        QFile file(historyFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // The half-written new file must be gone as well.
        QCOMPARE(QDir(m_data.path()).entryList(QDir::Files), QStringList {"renamed.zqp"});
    }

    // A rewrite whose data cannot be put on the disk must not take the history's name: after
    // a power cut a file system that does not flush on a rename would bring back an empty one.
    void rewriteWhoseDataCannotReachTheDiskLeavesTheHistory_data() { addRewriteRows(); }
    void rewriteWhoseDataCannotReachTheDiskLeavesTheHistory()
    {
        QFETCH(QString, operation);
        test::TestDir dir;
        // Only the settling load gets the killed undo, since without one it would have nothing to
        // rewrite.
        writeRenamedHistory(dir, historyFilePath(), operation == u"settling load");
        const QByteArray before = m_data.read("renamed.zqp");
        const ino_t inode = inodeOf(historyFilePath());
        // A filter on system calls cannot be taken off a process again, so the operation runs in a
        // child and the parent keeps working syncs for the tests that follow.
        const pid_t child = ::fork();
        if (child == 0) {
            // Exit codes: 3 if the filter could not be set, 1 if the operation said that it
            // failed, 0 if it did not. _exit() skips the exit handlers inherited from the test
            // program.
            if (!test::failSyncsFromNowOn())
                ::_exit(3);
            ::_exit(rewriteAsTheWindowDoes(operation) ? 1 : 0);
        }
        const int status = test::childStatus(child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3)
            QSKIP("The kernel does not let a process filter its own system calls here");
        // The settling load shows the history as it reads; the others say that they failed.
        QCOMPARE(WEXITSTATUS(status), operation == u"settling load" ? 0 : 1);
        // The same inode means that no new file has taken the history's name.
        QCOMPARE(inodeOf(historyFilePath()), inode);
        // The undo's own lines stay behind the old ones, for the next reader to settle.
        QVERIFY(m_data.read("renamed.zqp").startsWith(before));
        // The new file that was given up must not stay beside the history.
        QCOMPARE(m_data.entries(), QStringList {"renamed.zqp"});
    }

    // The rewrite goes to the file the link names: the link stays, and so does its target's
    // place.
    void historyThatIsALinkStaysALinkToTheFileThatHoldsTheLines_data() { addRewriteRows(); }
    void historyThatIsALinkStaysALinkToTheFileThatHoldsTheLines()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, kept);
        test::TestDir dir;
        test::TestDir elsewhere;
        const QString target = elsewhere.filePath("kept history.zqp");
        // The lines are written to the target before the link exists, so the operation first meets
        // them through the link.
        writeRenamedHistory(dir, target, operation == u"settling load");
        QVERIFY(QFile::link(target, historyFilePath()));

        QVERIFY(!rewriteAsTheWindowDoes(operation));

        QCOMPARE(QFileInfo(historyFilePath()).symLinkTarget(), target);
        QStringList rows;
        // The target is loaded by its own path, which shows that the lines are there and not
        // merely reachable through the link.
        for (const HistoryEntry& entry : loadHistoryData(target))
            rows.push_back(entry.oldName + u'>' + entry.newName);
        QCOMPARE(rows, kept);
        // Neither the link's folder nor the target's may keep a new file from the rewrite.
        QCOMPARE(m_data.entries(), QStringList {"renamed.zqp"});
        QCOMPARE(elsewhere.entries(), QStringList {"kept history.zqp"});
    }

    void missingHistoryIsEmpty()
    {
        QVERIFY(loadHistoryData().isEmpty());
        // Without a data folder there is no history path, and a clearing must then say that it
        // failed although there was nothing to clear.
        appState().strDataPath.clear();
        QVERIFY(historyFilePath().isEmpty());
        QList<HistoryEntry> none;
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        QVERIFY(!clearHistory(none).failures.isEmpty());
    }

    void sortingByAColumnTogglesItsOrder()
    {
        QList<HistoryEntry> entries;
        // The capital C tells the sort orders apart: by character code it would come before a and
        // b, without regard to case it comes last.
        for (const char* name : {"b", "C", "a"})
            entries.push_back(parseHistoryLine(historyLine("20240101000000", "/f/", name, "n")));
        HistorySort sort;
        sort.clickColumn(2);
        QCOMPARE(sort.order, SortOrder::Ascending);
        sort.apply(entries);
        QCOMPARE(undoneNames(entries), (QStringList {"a>n", "b>n", "C>n"}));
        // A second click on the same column turns the order round.
        sort.clickColumn(2);
        QCOMPARE(sort.order, SortOrder::Descending);
        sort.apply(entries);
        QCOMPARE(undoneNames(entries), (QStringList {"C>n", "b>n", "a>n"}));
        // A different column starts ascending again, even though the last order was descending.
        sort.clickColumn(0);
        QCOMPARE(sort.column, 0);
        QCOMPARE(sort.order, SortOrder::Ascending);
    }

private:
    // One folder for the whole class; init() clears the history in it between tests.
    test::TestDir m_data;
};

QTEST_GUILESS_MAIN(TestRenameHistory)
#include "test_rename_history.moc"
