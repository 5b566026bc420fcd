/*
 * Checks that the list of stored structures survives writing and reading, and that a file which
 * can't be understood isn't overwritten. writeStoredStructures() and loadStoredStructures() work
 * on a semicolon-separated text file with a header row. Loading returns the entries along with a
 * state: Loaded, Missing or Unreadable. mayBeWritten() follows from that state, and a caller has
 * to ask it before saving over the file.
 */
#include <QDir>
#include <QTest>

#include "app/AppState.h"
#include "dialogs/stored_structures.h"
#include "support/TestDir.h"

using namespace kalvo;

class TestStoredStructures final : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init() before every test and every data row, so a data path set by one test can't
    // reach the next.
    void init() { resetAppState(); }

    void everyEntryReadsBackWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("structure");
        // The structure contains the separator and the quote character, so the writer has to quote
        // the field and the reader has to undo exactly that.
        QTest::newRow("semicolon and quote") << "Mixed"
                                             << R"(<NAME>;"x";<EXT>)";
        QTest::newRow("quote only") << "Quote"
                                    << R"(say "hi" <NAME>)";
        // Both fields begin and end with a quote of their own, which must not be mistaken for
        // quoting around the field.
        QTest::newRow("quote first") << R"("Quoted")"
                                     << R"("<NAME>")";
        QTest::newRow("looks like a number") << "12,5"
                                             << "1.5";
        // Blanks at the edges belong to the entry and must not be trimmed away on the way back.
        QTest::newRow("leading and trailing blanks") << "  padded "
                                                     << " <NAME> ";
        QTest::newRow("bar in the name") << "a|b"
                                         << "<NAME>|<EXT>";
        QTest::newRow("comma and tab") << "c,d"
                                       << "<NAME>,\t<EXT>";
        QTest::newRow("blank name") << ""
                                    << "<NAME>";
        // These characters have no place in Windows-1252, so the file has to be written in a
        // Unicode encoding.
        QTest::newRow("non-Latin") << "Ünïcödé ☃"
                                   << "<NAME>_日本";
    }

    void everyEntryReadsBackWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, structure);
        test::TestDir dir;
        const QString path = dir.filePath("structures.zqp");
        // The entry under test stands between two plain ones. Quoting that goes wrong would
        // swallow or shift a neighbour, which a list of one entry wouldn't show.
        const QList<StoredStructure> entries {{"First", "<NAME>"}, {name, structure}, {"Last", "<EXT>"}};
        QVERIFY(writeStoredStructures(entries, path).ok());
        const StructuresFile file = loadStoredStructures(path);
        QCOMPARE(file.state, StructuresFileState::Loaded);
        QCOMPARE(file.entries, entries);
        // Fixes the exact bytes: header row first without a byte order mark, a separator after the
        // last field too, and CRLF line ends.
        QVERIFY(dir.read("structures.zqp").startsWith("Name;Structure;\r\nFirst;<NAME>;\r\n"));
    }

    void readsTheFileAsWrittenByHand_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        // Empty lines are skipped, even ahead of the header, and so is a line that holds only
        // blanks.
        QTest::newRow("blank lines") << QByteArray(
            "\r\nName;Structure;\r\n\r\nA;<NAME>;\r\n   \r\nB;<EXT>;\r\n\r\n")
                                     << QStringList {"A", "B"};
        QTest::newRow("LF endings, no trailing separator")
            << QByteArray("Name;Structure;\nA;<NAME>\nB;<EXT>") << QStringList {"A", "B"};
        // A blank without quotes reads as an empty name and the entry stays, because it has a
        // structure. The row ";;" has neither and gives no entry.
        QTest::newRow("blank name kept")
            << QByteArray("Name;Structure;\r\n ;<NAME>;\r\n;;\r\nB;<EXT>;\r\n") << QStringList {"", "B"};
        // The byte FC is ü in Windows-1252 but not valid in UTF-8, so the reader has to fall back
        // to the older encoding. The letters d and e are written as escapes because a hex escape
        // takes in every hex digit after it, and "\xfcde" would be one single character.
        QTest::newRow("Windows-1252") << QByteArray("Name;Structure;\r\nM\xfc\x64\x65;<NAME>;\r\n")
                                      << QStringList {QString::fromUtf8("Müde")};
        QTest::newRow("header only") << QByteArray("Name;Structure;\r\n") << QStringList {};
        // An existing file of 0 bytes counts as Loaded with no entries, which is not the same as
        // Missing.
        QTest::newRow("empty file") << QByteArray() << QStringList {};
    }

    void readsTheFileAsWrittenByHand()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        test::TestDir dir;
        const StructuresFile file = loadStoredStructures(dir.createFile("structures.zqp", bytes));
        QCOMPARE(file.state, StructuresFileState::Loaded);
        QStringList read;
        for (const StoredStructure& entry : file.entries)
            read << entry.name;
        QCOMPARE(read, names);
        QVERIFY(file.mayBeWritten());
    }

    void aMissingFileIsAnEmptyListThatMayBeWritten()
    {
        test::TestDir dir;
        const StructuresFile file = loadStoredStructures(dir.filePath("structures.zqp"));
        QCOMPARE(file.state, StructuresFileState::Missing);
        QVERIFY(file.entries.isEmpty());
        // With no file there is nothing to lose, so writing is allowed, unlike in the Unreadable
        // state.
        QVERIFY(file.mayBeWritten());
    }

    void aFileThatCannotBeReadIsNeverToBeOverwritten_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a folder in its place") << true << QByteArray();
        QTest::newRow("a line without separator")
            << false << QByteArray("Name;Structure;\r\nnotes\r\nA;<NAME>;\r\n");
        // Comma and semicolon each split both lines into two fields, so neither can be chosen over
        // the other, and the file is refused instead of being read by a guess.
        QTest::newRow("two possible separators") << false << QByteArray("a,b;c\r\nd,e;f\r\n");
    }

    void aFileThatCannotBeReadIsNeverToBeOverwritten()
    {
        QFETCH(bool, folder);
        QFETCH(QByteArray, bytes);
        test::TestDir dir;
        const QString path = dir.filePath("structures.zqp");
        if (folder)
            QVERIFY(QDir().mkpath(path));
        else
            dir.createFile("structures.zqp", bytes);
        const StructuresFile file = loadStoredStructures(path);
        QCOMPARE(file.state, StructuresFileState::Unreadable);
        // No partial list is returned, even where some lines, such as A;<NAME>; above, could be
        // read. Saving a partial list would drop the rest of the file.
        QVERIFY(file.entries.isEmpty());
        QVERIFY(!file.mayBeWritten());
        QVERIFY(!file.problem.isEmpty());
    }

    void theFileLivesInTheDataFolder()
    {
        appState().strDataPath = "/data/";
        QCOMPARE(structuresFilePath(), QString("/data/structures.zqp"));
    }

    void theShippedExamplesLoadAndAreWrittenBackUnchanged()
    {
        const QString shipped = QStringLiteral(KALVO_RESOURCES "/structures.zqp");
        const StructuresFile file = loadStoredStructures(shipped);
        QCOMPARE(file.state, StructuresFileState::Loaded);
        // Keeps the comparison below from passing on an empty or nearly empty list.
        QVERIFY(file.entries.size() >= 5);
        test::TestDir dir;
        QVERIFY(writeStoredStructures(file.entries, dir.filePath("copy.zqp")).ok());
        QFile original(shipped);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Compared byte by byte, so order, quoting, encoding and line ends must all be what the
        // writer produces. An example added to the resource by hand has to follow the same form.
        QCOMPARE(dir.read("copy.zqp"), original.readAll());
    }

    void lineBreaksNeverReachTheFile()
    {
        test::TestDir dir;
        const QString path = dir.filePath("s.zqp");
        QVERIFY(writeStoredStructures({{"A\r\nB", "<NAME>\n<EXT>"}}, path).ok());
        // Both characters of CRLF and the single LF are dropped without a blank in their place: A,
        // CR, LF, B becomes AB. Each entry thus stays on one line of the file.
        QCOMPARE(loadStoredStructures(path).entries, (QList<StoredStructure> {{"AB", "<NAME><EXT>"}}));
    }
};

QTEST_GUILESS_MAIN(TestStoredStructures)
#include "test_stored_structures.moc"
