/*
 * Checks the syntax test for name structures, the messages it gives and the lists of placeholders
 * on offer. checkStructureSyntax() looks at brackets, paired case tags and whether the
 * placeholders can be resolved, and returns a StructureCheck with messages made of a key and
 * values. structureMessageText() turns such a message into text of the active language file, so
 * init() must select one before each test. Most cases need a FileListStore with a row, which
 * addRow() backs with a real file.
 */
#include <QTest>

#include "app/AppState.h"
#include "dialogs/structure_syntax.h"
#include "dialogs/structure_vocabulary.h"
#include "filelist/FileListStore.h"
#include "platform/ini_file.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// The new name is set apart from the row itself, because the check looks at the first row's new
// name as well. A failed QVERIFY leaves only this helper, not the calling test.
void addRow(FileListStore& store, const test::TestDir& dir, const QString& name)
{
    const QString path = dir.createFile(name, "contents");
    QVERIFY(store.appendRow(FileRow(path, dir.path(), name)));
    store.setText(store.rowCount() - 1, SubItem::NewName, name);
}

// Keeps the order of the messages and repeated keys, so a test can tell one marker error from two.
QStringList keysOf(const StructureCheck& check)
{
    QStringList keys;
    for (const StructureMessage& message : check.messages)
        keys << message.key;
    return keys;
}

} // namespace

class TestStructureSyntax final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        // One test switches to another language file, so cached texts have to go before English is
        // selected again.
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    }

    void tagPairsMustFollowOneAnother_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<bool>("inOrder");
        QTest::newRow("none") << "<NAME>" << true;
        QTest::newRow("one pair") << "<UC>x</UC>" << true;
        // Opening and closing tags match whatever their case, even if the two differ.
        QTest::newRow("case ignored") << "<uc>x</UC>" << true;
        QTest::newRow("two pairs in a row") << "<UC>a</UC>b<UC>c</UC>" << true;
        QTest::newRow("closed before opened") << "</UC>x<UC>" << false;
        // Every opening tag has its closing one, yet the second opens before the first is closed,
        // so equal counts alone aren't enough.
        QTest::newRow("nested") << "<UC><UC>x</UC></UC>" << false;
        QTest::newRow("opening only") << "<UC>x" << false;
        QTest::newRow("closing only") << "x</UC>" << false;
        // Only the tag asked for is looked at, so the LC pair that crosses the UC pair has no say
        // here.
        QTest::newRow("other tag pairs overlap freely") << "<UC>a<LC>b</UC>c</LC>" << true;
    }

    void tagPairsMustFollowOneAnother()
    {
        QFETCH(QString, structure);
        QFETCH(bool, inOrder);
        QCOMPARE(checkTagPairs(structure, "UC"), inOrder);
    }

    void findsTheFirstBracketOutOfPlace_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("firstValue");
        // Rows must supply exactly the column's type, so each position is wrapped in qsizetype();
        // a plain int literal would be rejected at run time.
        QTest::addColumn<qsizetype>("errorAt");
        // errorAt counts from 0 and the message from 1: the ">" of "a>b" is at index 1 and is
        // reported as position 2.
        QTest::newRow("closing outside a tag")
            << "a>b" << QStringList {"msgErrorStructure1"} << "2" << qsizetype(1);
        QTest::newRow("opening inside a tag")
            << "<a<b>>" << QStringList {"msgErrorStructure1"} << "3" << qsizetype(2);
        // A bracket that is never closed gives no position. The message quotes the text from that
        // bracket to the end.
        QTest::newRow("left open") << "x<NAME" << QStringList {"msgErrorStructure2"} << "<NAME"
                                   << qsizetype(-1);
        QTest::newRow("left open after a tag")
            << "<NAME>-<EXT" << QStringList {"msgErrorStructure2"} << "<EXT" << qsizetype(-1);
        QTest::newRow("upper-case markers")
            << "</UC>x<UC>" << QStringList {"msgErrorStructure4"} << "<UC>" << qsizetype(-1);
        // Each kind of marker gives a message of its own. UC is reported first although LC comes
        // first in the structure, so the order is that of the checks.
        QTest::newRow("both markers wrong, upper first")
            << "</LC></UC>x<UC><LC>" << QStringList {"msgErrorStructure4", "msgErrorStructure4"} << "<UC>"
            << qsizetype(-1);
        // The brackets are in order here, so the error only shows when the placeholder is
        // resolved. The value is then an explanation to be shown, not a piece of the structure.
        QTest::newRow("unknown placeholder")
            << "<NAME>_<NOPE>" << QStringList {"msgErrorStructure3"}
            << "Please check what you entered.\n\nCorrect the structure and try again." << qsizetype(-1);
        // NAME_L is a known name, but x and y aren't arguments it can work with, and that leads to
        // the same message as an unknown name.
        QTest::newRow("argument error")
            << "<NAME_L(x,y)>" << QStringList {"msgErrorStructure3"}
            << "Please check what you entered.\n\nCorrect the structure and try again." << qsizetype(-1);
    }

    void findsTheFirstBracketOutOfPlace()
    {
        QFETCH(QString, structure);
        QFETCH(QStringList, keys);
        QFETCH(QString, firstValue);
        QFETCH(qsizetype, errorAt);
        test::TestDir dir;
        FileListStore store;
        // Gives the check a file to resolve placeholders against.
        addRow(store, dir, "holiday.jpg");
        const StructureCheck check = checkStructureSyntax(store, structure);
        QVERIFY(!check.passed);
        QCOMPARE(keysOf(check), keys);
        QCOMPARE(check.messages.first().values.first(), firstValue);
        QCOMPARE(check.errorAt, errorAt);
    }

    void messagesReadInTheActiveLanguage()
    {
        // The list stays empty: errors in markers and brackets are found from the structure alone.
        FileListStore store;
        const StructureCheck markers = checkStructureSyntax(store, "<LC>x");
        QCOMPARE(markers.messages.size(), 1);
        QCOMPARE(structureMessageText(markers.messages.first()),
            QString("The markers <LC> and </LC> do not form pairs: each <LC> needs its own </LC> after it, "
                    "and pairs must not be nested.\n\nCorrect the structure and try again."));
        const StructureCheck position = checkStructureSyntax(store, "a>b");
        QCOMPARE(structureMessageText(position.messages.first()),
            QString(
                "The character at position 2 does not fit: a \"<\" stands inside a placeholder, or a \">\" "
                "outside one. Please check what you entered."));
    }

    void passesWhatTheExpanderResolves_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::newRow("placeholders") << "<DT(M,yyyy-mm-dd)> <NAME><.EXT>";
        // The opening tag is in lower case and the closing one in capitals, and a placeholder
        // stands inside a case pair; both have to pass.
        QTest::newRow("case tags") << "<uc>x</UC><LC>y</LC><WC><NAME></WC>";
        QTest::newRow("plain text") << "holiday";
        // An empty structure is accepted here, where the row's new name is holiday.jpg. A new name
        // with a bracket changes that, as the next test shows.
        QTest::newRow("empty") << "";
    }

    void passesWhatTheExpanderResolves()
    {
        QFETCH(QString, structure);
        test::TestDir dir;
        FileListStore store;
        addRow(store, dir, "holiday.jpg");
        const StructureCheck check = checkStructureSyntax(store, structure);
        // A failure prints the message keys, since the bare condition wouldn't tell which check
        // refused the structure.
        QVERIFY2(check.passed, qPrintable(keysOf(check).join(", ")));
        QVERIFY(check.messages.isEmpty());
    }

    void anEmptyStructureFailsWhenTheFirstNewNameHoldsABracket()
    {
        test::TestDir dir;
        FileListStore store;
        addRow(store, dir, "a.txt");
        // Has to come after addRow(), which sets the new name to a.txt. Only the list entry gets
        // the bracket; the file on disk keeps its name.
        store.setText(0, SubItem::NewName, "a<b.txt");
        QCOMPARE(keysOf(checkStructureSyntax(store, "")), QStringList {"msgErrorStructure3"});
    }

    void everyShippedPlaceholderAndFunctionPasses_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English.lng";
        QTest::newRow("German") << "Deutsch.lng";
    }

    // The lists offer only what the expander understands; the ID3 and MP3 ones are read by
    // the file's tags and are not listed here.
    void everyShippedPlaceholderAndFunctionPasses()
    {
        QFETCH(QString, language);
        // Replaces the English file chosen in init(), and has to do so before the lists are built,
        // as their contents come in the active language.
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language;
        test::TestDir dir;
        FileListStore store;
        addRow(store, dir, "holiday-2024.jpg");
        const QList<StructurePart> parts = structureElements() + structureFunctions();
        // Without a minimum size, lists that failed to load would leave the loop little or nothing
        // to check, and the test would pass.
        QVERIFY(parts.size() > 40);
        for (const StructurePart& part : parts) {
            // Stands before the skip below, so the ID3 and MP3 entries need a description too.
            QVERIFY(!part.description.isEmpty());
            if (part.text.startsWith("<ID3_") || part.text.startsWith("<MP3_"))
                continue;
            const StructureCheck check = checkStructureSyntax(store, part.text);
            QVERIFY2(check.passed, qPrintable(part.text));
        }
    }

    void aValueWithoutABarIsAllText()
    {
        // The first bar alone divides text from description; later bars stay in the description.
        // Without a bar the description is empty.
        QCOMPARE(structurePartOf("<NAME>|The name|more"), (StructurePart {"<NAME>", "The name|more"}));
        QCOMPARE(structurePartOf("<NAME>"), (StructurePart {"<NAME>", ""}));
    }
};

QTEST_GUILESS_MAIN(TestStructureSyntax)
#include "test_structure_syntax.moc"
