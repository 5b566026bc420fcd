/*
 * Checks how namesFromList turns a separated list into new names for files. The tests pass list
 * text through parse, which splits it the way the function expects, and compare the outcome row by
 * row in the flat form that namesOf builds. Most cases share the constant Rows, so an expected
 * list has one entry per row there, in the same order.
 */
#include <QTest>

#include "core/csv.h"
#include "tools/names_from_list.h"

using namespace kalvo;

namespace {

using Names = QList<QString>;

std::vector<QStringList> parse(const QStringList& text, const QString& separator = QStringLiteral(";"))
{
    std::vector<QStringList> lines;
    for (const QString& line : text) {
        QStringList fields = splitCSVLine(line, separator);
        // removeLast needs a non-empty list, so this relies on the split giving at least that one
        // element. For "readme.txt;" the empty second field must survive, as a case below depends
        // on it.
        fields.removeLast(); // the element behind the last field
        lines.push_back(fields);
    }
    return lines;
}

// Two names differ only in case and lie in different folders. The row "Old" equals the header's
// first field, so a header wrongly read as data would show up as "New".
const std::vector<ListedFile> Rows {{"/m/A.MP3", "A.MP3"}, {"/m/sub/a.mp3", "a.mp3"}, {"/m/Old", "Old"},
    {"/p/a.jpg", "a.jpg"}, {"/p/readme.txt", "readme.txt"}};

// The new names of the rows in order; "-" where a row keeps its name.
Names namesOf(const NamesFromList& result)
{
    // A row without a new name becomes "-", while an empty new name stays an empty string, so the
    // two remain distinct.
    Names names;
    for (const auto& name : result.newNames)
        names.push_back(name ? *name : QStringLiteral("-"));
    return names;
}

} // namespace

class TestNamesFromList final : public QObject {
    Q_OBJECT

private slots:
    void givesRowsTheNamesOfTheirLines_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("structure");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<Names>("expected");
        QTest::newRow("names match without case, in every folder; the header never") << QStringList {
            "Old;New", "a.mp3;b.mp3", "old;x"} << "<F1>" << false << Names {"b.mp3", "b.mp3", "x", "-", "-"};
        // The second line differs from the first row's path only in case and must not match,
        // unlike bare names.
        QTest::newRow("a full path matches exactly one row") << QStringList {"Old;New", "/m/sub/a.mp3;c.mp3",
            "/M/A.MP3;never"} << "<F1>" << false << Names {"-", "c.mp3", "-", "-", "-"};
        QTest::newRow("the first line of an old value counts") << QStringList {"Old;New", "a.jpg;first.jpg",
            "a.jpg;second.jpg"} << "<F1>" << false << Names {"-", "-", "-", "first.jpg", "-"};
        // <F1> is filled in first, giving "<F2> - <F2>x <f1>"; then <F2> becomes 01 in both
        // places.
        QTest::newRow("placeholders in order, lower case kept, values replaced again")
            << QStringList {"Old;New;Nr", "a.jpg;<F2>x;01"} << "<F2> - <F1> <f1>" << false
            << Names {"-", "-", "-", "01 - 01x <f1>", "-"};
        QTest::newRow("an empty new value with the extension kept")
            << QStringList {"Old;New", "readme.txt;"} << "<F1>" << true << Names {"-", "-", "-", "-", ".txt"};
        // ".md" yields to ".txt", but ".0 Remaster" is no extension, so ".jpg" is added behind it.
        QTest::newRow("short extensions give way to the file's own")
            << QStringList {"Old;New", "a.jpg;Live 2.0 Remaster", "readme.txt;readme.md"} << "<F1>" << true
            << Names {"-", "-", "-", "Live 2.0 Remaster.jpg", "readme.txt"};
        QTest::newRow("a long extension is part of the name") << QStringList {
            "Old;New", "a.jpg;photo.jpeg"} << "<F1>" << true << Names {"-", "-", "-", "photo.jpeg.jpg", "-"};
        QTest::newRow("quoted separator, blanks before a field dropped, behind it kept")
            << QStringList {"Old;New", " a.jpg;\"x;y\"", "readme.txt ;never"} << "<F1>" << false
            << Names {"-", "-", "-", "x;y", "-"};
    }

    void givesRowsTheNamesOfTheirLines()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, structure);
        QFETCH(bool, keep);
        QFETCH(Names, expected);
        NameListColumns columns;
        columns.oldName = 0;
        // Entry 0 feeds <F1> from column 1, entry 1 feeds <F2> from column 2; -1 leaves a
        // placeholder without a column.
        columns.values = {1, 2, -1, -1};
        const NamesFromList result = namesFromList(
            Rows, parse(list), columns, structure, keep ? KeepExtension::Yes : KeepExtension::No);
        QCOMPARE(namesOf(result), expected);
    }

    void refusesFoldersAndSharedNamesAndTellsUnmatchedLines()
    {
        NameListColumns columns;
        columns.oldName = 0;
        columns.values = {1, -1, -1, -1};
        const std::vector<ListedFile> rows {
            {"/d/a", "a"}, {"/d/b", "b"}, {"/d/c", "c"}, {"/e/d", "d"}, {"/f/x", "x"}};
        const NamesFromList result = namesFromList(rows,
            parse({"Old;New", "a;same", "b;same", "c;AC/DC", "d;same", "nobody;n", "x;y"}), columns, "<F1>",
            KeepExtension::No);
        // The file in /e may be called "same" because only names within one folder collide. The
        // parentheses keep the macro from splitting at the commas.
        QCOMPARE(namesOf(result), (Names {"-", "-", "-", "same", "y"}));
        QCOMPARE(result.sharedNameRows, (std::vector<int> {0, 1}));
        QCOMPARE(result.refusedRows, (std::vector<int> {2}));
        // Lines count from 1 with the header included, so "nobody" is 6, whereas the row numbers
        // above count from 0.
        QCOMPARE(result.unmatchedLines, (std::vector<int> {6}));
    }

    void withoutAnOldColumnNothingMatches()
    {
        const NamesFromList result
            = namesFromList(Rows, parse({"Old;New", "a.jpg;b"}), {}, "<F1>", KeepExtension::No);
        QCOMPARE(namesOf(result), (Names {"-", "-", "-", "-", "-"}));
    }
};

QTEST_GUILESS_MAIN(TestNamesFromList)
#include "test_names_from_list.moc"
