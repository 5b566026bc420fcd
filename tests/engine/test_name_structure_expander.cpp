/*
 * Expands name structures with expandNameStructure and compares the results with literal names.
 * The data function declares four string columns, folder, new name, structure and expected, and
 * then has the add*Rows helpers fill them, so the columns must exist before a helper runs and
 * addRow must give its values in that order. The test function runs once per row: it puts a single
 * row in a fresh FileListStore, expands the structure for row 0 and checks that the row's new name
 * is unchanged afterwards.
 */
#include <QTest>

#include "engine/ExpanderFixture.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"
#include "support/TableRow.h"

using namespace kalvo;
using kalvo::test::addRow;

// Structures that draw on the row's names and folder only; the row's file does not exist.
class TestNameStructureExpander final : public QObject {
    Q_OBJECT

private:
    void addNameRows();
    void addPathRows();
    void addArgumentRows();
    void addMarkerRows();
    void addAstralRows();

private slots:
    void structuresExpandFromTheRowsNames_data();
    void structuresExpandFromTheRowsNames();
};

void TestNameStructureExpander::addNameRows()
{
    const QString folder = "/nowhere/Photos/Holiday/";
    // An empty structure stands for the row's new name, which is itself expanded: the <BLANK>
    // inside it becomes a space.
    addRow("empty structure/expands the new name", folder, QString("a<BLANK>b.txt"), QString(""),
        QString("a b.txt"));
    // Control characters are dropped, not turned into blanks. The escape \x01 ends at the dot; a
    // hex digit right after it would be read as part of the number.
    addRow("empty structure/control characters go", folder, QString("a\tb\x01.txt"), QString(""),
        QString("ab.txt"));
    addRow(
        "literal/replaces the whole name", folder, QString("photo.jpg"), QString("fixed"), QString("fixed"));
    addRow("name/without regard to case", folder, QString("photo.jpg"), QString("<name>.<Ext>"),
        QString("photo.jpg"));
    // The last dot splits the name, so archive.tar.gz gives archive.tar and gz; <.EXT> brings the
    // dot along.
    addRow("ext/last dot", folder, QString("archive.tar.gz"), QString("<NAME>|<EXT>|<.EXT>"),
        QString("archive.tar|gz|.gz"));
    // Without an extension <.EXT> is empty too and leaves no lone dot.
    addRow("ext/no dot", folder, QString("README"), QString("<NAME>|<EXT>|<.EXT>"), QString("README||"));
    // A leading dot splits like any other: the name is empty and htaccess is the extension.
    addRow("ext/dot file", folder, QString(".htaccess"), QString("[<NAME>][<EXT>]"), QString("[][htaccess]"));
    // <NAME> is replaced first, inside the argument: the structure becomes <NAME_L(3)>, which
    // takes up to three characters of "3".
    addRow(
        "order/name before its counts", folder, QString("3.txt"), QString("<NAME_L(<NAME>)>"), QString("3"));
    addRow("order/values meet later passes", folder, QString("x<BLANK>y.txt"), QString("<NAME>"),
        QString("x y"));
    // Case tags must come after the name is inserted. Handled earlier, they would change the
    // placeholder's letters and leave photo in lower case.
    addRow("order/case tags last", folder, QString("photo.jpg"), QString("<UC><NAME></UC><.ext>"),
        QString("PHOTO.jpg"));
    addRow("unknown placeholders stay", folder, QString("a.txt"), QString("<FOO> < > <id3_artist>"),
        QString("<FOO> < > <id3_artist>"));
}

void TestNameStructureExpander::addPathRows()
{
    const QString folder = "/nowhere/Photos/Holiday/";
    addRow("path/last folder", folder, QString("a.txt"), QString("<path>"), QString("Holiday"));
    // The root has no last folder, so the value is empty and not a slash.
    addRow("path/root folder", QString("/"), QString("a.txt"), QString("[<PATH>]"), QString("[]"));
    addRow("path/counts", folder, QString("a.txt"), QString("<PATH_L(3)>-<PATH_L(5)>-<PATH_R(3)>"),
        QString("Hol-Holid-day"));
    // A count of -1 gives the whole folder from the left and nothing from the right, whereas
    // NAME_L(-2) further down expects nothing.
    addRow("path/negative counts", folder, QString("a.txt"), QString("[<PATH_L(-1)>][<PATH_R(-1)>]"),
        QString("[Holiday][]"));
    addRow("path/range", folder, QString("a.txt"), QString("<PATH_M(2,4)>"), QString("oli"));
    // The position that find() returns counts from 1 and serves as the count: the i of Holiday is
    // the fourth character, hence Holi.
    addRow("path/find in the folder", folder, QString("a.txt"), QString("<PATH_L(find(\"i\"))>"),
        QString("Holi"));
}

void TestNameStructureExpander::addArgumentRows()
{
    const QString folder = "/nowhere/";
    // Ranges count from 1 and include both ends: characters 2 to 4 of Holiday are oli. The next
    // row swaps the ends and expects the same.
    addRow("range/forward", folder, QString("Holiday.jpg"), QString("<NAME_M(2,4)>"), QString("oli"));
    addRow("range/backward", folder, QString("Holiday.jpg"), QString("<NAME_M(4,2)>"), QString("oli"));
    // Zero is the last character and negative numbers count back from it: in the seven letters of
    // Holiday, -3 is position 4, so 4 to 7 gives iday.
    addRow("range/from the end", folder, QString("Holiday.jpg"), QString("<NAME_M(-3,0)>"), QString("iday"));
    // An end past the name, even one too large for 32 bits, means up to the last character.
    addRow("range/beyond 32 bits", folder, QString("Holiday.jpg"), QString("<NAME_M(2,99999999999)>"),
        QString("oliday"));
    addRow("range/empty source", folder, QString(".jpg"), QString("[<NAME_M(1,2)>]"), QString("[]"));
    // A wrong number of arguments gives <ERROR>; an argument that is no number gives <No_Number>.
    addRow("range/one argument", folder, QString("Holiday.jpg"), QString("<NAME_M(1)>"), QString("<ERROR>"));
    addRow("range/not a number", folder, QString("Holiday.jpg"), QString("<NAME_M(a,2)>"),
        QString("<No_Number>"));
    addRow("count/not a number", folder, QString("ab.txt"), QString("<NAME_L(x)>"), QString("<No_Number>"));
    addRow("count/no arguments", folder, QString("ab.txt"), QString("<NAME_L()>"), QString("<ERROR>"));
    addRow("count/two arguments", folder, QString("ab.txt"), QString("<NAME_L(1,2)>"), QString("<ERROR>"));
    // Without the closing )> the message takes the place of everything up to the next >, and with
    // no > at all, as in the next row, of the whole rest.
    addRow("count/no closing pair", folder, QString("ab.txt"), QString("<NAME_L(3) rest>tail"),
        QString("<ERROR>tail"));
    addRow("count/no closing at all", folder, QString("ab.txt"), QString("x<NAME_L(3) rest"),
        QString("x<ERROR>"));
    addRow("count/negative and beyond", folder, QString("abc.txt"),
        QString("[<NAME_L(-2)>][<NAME_R(99)>][<NAME_L(0)>]"), QString("[][abc][]"));
    addRow(
        "find/to the dash", folder, QString("ab-cd.txt"), QString("<NAME_L(find(\"-\"))>"), QString("ab-"));
    // The last argument shifts the position found: the dash is at 3, less 1 makes 2, hence ab.
    addRow("find/with offset", folder, QString("ab-cd.txt"), QString("<NAME_L(find(\"-\",1,-1))>"),
        QString("ab"));
    // The name part ab-cd holds no t, but ab-cd.txt has them at 7 and 9. Either count exceeds the
    // five characters of the name, which comes back whole.
    addRow("find/searches the extension", folder, QString("ab-cd.txt"), QString("<NAME_R(find(\"t\",2))>"),
        QString("ab-cd"));
    addRow("find/empty search", folder, QString("ab-cd.txt"), QString("<NAME_L(find(\"\"))>"),
        QString("<No_Number>"));
    const QString rome = "2005 - Rome - Colosseum.jpg";
    addRow("name part/trimmed", folder, rome, QString("<NAMEPART(\"-\",2)>"), QString("Rome"));
    addRow("name part/untrimmed", folder, rome, QString("<NAMEPART(\"-\",2,0)>"), QString(" Rome "));
    addRow(
        "name part/minus one keeps blanks", folder, rome, QString("<NAMEPART(-,2,-1)>"), QString(" Rome "));
    addRow("name part/beyond", folder, rome, QString("[<NAMEPART(\"-\",4)>]"), QString("[]"));
    // Arguments that are no numbers fall back to the first part, trimmed: "2005 " becomes 2005.
    addRow("name part/defaults", folder, rome, QString("<NAMEPART(-,x,y)>"), QString("2005"));
    addRow("name part/beyond 16 bits", folder, rome, QString("[<NAMEPART(-,70000)>]"), QString("[]"));
    addRow("name part/no arguments", folder, rome, QString("<NAMEPART()>"), QString("<ERROR>"));
    addRow("date/unknown source", folder, QString("a.txt"), QString("<DT(X,yyyy)>"), QString("<Check_DT>"));
    addRow("date/one argument", folder, QString("a.txt"), QString("<DT(C)>"), QString("<Check_DT>"));
    addRow("date/EXIF of a file that is no JPEG", folder, QString("a.txt"), QString("[<DT(E,yyyy)>]"),
        QString("[]"));
}

void TestNameStructureExpander::addMarkerRows()
{
    const QString folder = "/nowhere/";
    addRow("marker/empty pair", folder, QString("a.txt"), QString("a<IntChar><IntChar>b"), QString("ab"));
    // A lone "x" goes only when a placeholder left it; text the user wrote always stays.
    addRow("marker/typed x stays", folder, QString("a.txt"), QString("a<IntChar> x <IntChar>b"),
        QString("a<IntChar> x <IntChar>b"));
    addRow("marker/lone blank stays", folder, QString("a.txt"), QString("a<IntChar><Blank><IntChar>b"),
        QString("a<IntChar> <IntChar>b"));
    addRow("marker/capital X stays", folder, QString("a.txt"), QString("a<IntChar>X<IntChar>b"),
        QString("a<IntChar>X<IntChar>b"));
    // One empty pair goes per structure; the second stays as text.
    addRow("marker/first pair only", folder, QString("a.txt"),
        QString("<IntChar><IntChar>a<IntChar><IntChar>"), QString("a<IntChar><IntChar>"));
    addRow("marker/case matters", folder, QString("a.txt"), QString("<intchar><intchar>"),
        QString("<intchar><intchar>"));
    // Without data the size expands to " x ", as the next row shows, and between markers that
    // remainder goes together with the pair.
    addRow("marker/EXIF size without data", folder, QString("a.txt"),
        QString("a<IntChar><EXIF_ImageWH><IntChar>b"), QString("ab"));
    addRow("media/EXIF size of a file that is no JPEG", folder, QString("a.txt"), QString("<EXIF_ImageWH>"),
        QString(" x "));
    addRow("media/message of a file that is no message", folder, QString("a.txt"),
        QString("[<SMS_SenderName>]"), QString("[]"));
    // The name brings a count placeholder that its own loop takes once, as every value of an
    // earlier pass; the value it inserts is not searched again.
    addRow("ends/value holds its own placeholder", folder, QString("<NAME_L(20)>abc.txt"), QString("<NAME>"),
        QString("<NAME_L(20)>abcabc"));
    addRow("ends/count value holds its placeholder", folder, QString("<NAME_L(20)>abc.txt"),
        QString("<NAME_L(20)><NAME_L(20)>"), QString("<NAME_L(20)>abc<NAME_L(20)>abc"));
    // The inserted value contains the very placeholder it replaced. Searching it again would
    // insert it again without end.
    addRow("ends/range value holds its placeholder", folder, QString("x<NAME_M(1,99)>.txt"),
        QString("<NAME_M(1,99)>"), QString("x<NAME_M(1,99)>"));
    addRow("ends/end tag before start tag", folder, QString("a.txt"), QString("</UC>a<UC>b"),
        QString("</UC>a<UC>b"));
    // The placeholder ends at the first >, so its argument is a, and b)> stays behind the message.
    addRow("ends/argument holds >", folder, QString("a.txt"), QString("<NAME_L(a>b)>"),
        QString("<No_Number>b)>"));
}

// A character outside the basic plane counts once in every count, range and find().
void TestNameStructureExpander::addAstralRows()
{
    const QString folder = "/nowhere/";
    // This character takes two UTF-16 units in a QString, so counting units would cut it in half
    // or shift what follows.
    const QString smile = QStringLiteral("\U0001F600");
    addRow("emoji/first character", folder, smile + "abc.txt", QString("<NAME_L(1)>"), smile);
    addRow(
        "emoji/shortened to two", folder, smile + "abc.txt", QString("<Name_L(2)><.Ext>"), smile + "a.txt");
    addRow("emoji/last two", folder, "ab" + smile + ".txt", QString("<NAME_R(2)>"), "b" + smile);
    addRow(
        "emoji/range over the pair", folder, "a" + smile + "bc.txt", QString("<NAME_M(2,3)>"), smile + "b");
    addRow("emoji/range from the end", folder, "ab" + smile, QString("<NAME_M(-1,0)>"), "b" + smile);
    // The dash is the third character but the fourth unit; counting units would give a-b instead
    // of a-.
    addRow("emoji/find counts characters", folder, smile + "a-b.txt", QString("<NAME_M(2,find(\"-\"))>"),
        QString("a-"));
    addRow(
        "emoji/in the folder", "/nowhere/" + smile + "x/", QString("a.txt"), QString("<PATH_L(1)>"), smile);
}

void TestNameStructureExpander::structuresExpandFromTheRowsNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QString>("expected");
    addNameRows();
    addPathRows();
    addArgumentRows();
    addMarkerRows();
    addAstralRows();
}

void TestNameStructureExpander::structuresExpandFromTheRowsNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, newName);
    QFETCH(QString, structure);
    QFETCH(QString, expected);
    FileListStore store;
    // The name on disk differs from the new name, so an expansion that drew on the wrong one would
    // show.
    test::setSingleRow(store, folder, "on-disk.txt", newName);
    QCOMPARE(expandNameStructure(store, 0, structure), expected);
    // The expansion returns its value and must leave the row alone.
    QCOMPARE(store.row(0).newName(), newName);
}

QTEST_GUILESS_MAIN(TestNameStructureExpander)
#include "test_name_structure_expander.moc"
