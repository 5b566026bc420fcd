/*
 * Checks the CSV functions from text up to whole files: splitting and formatting a line, detecting
 * the separator, loading a file into a list of items and writing tables or lists back. Test
 * functions with a _data partner run once per row of that partner's table, and the rest build
 * their input in place. File tests work in a TestDir of their own, so they share no files. What
 * they do share is the process-wide default locale, which some change and the cleanup resets.
 * Round trips tie the halves together: what the writers produce must read back as the same fields.
 */
#include <QLocale>
#include <QTest>

#include "core/csv.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// Keys are compared as a list, so a check fails on a wrong order or an extra item as well as on a
// wrong key.
QStringList keysOf(const QList<CsvListItem>& list)
{
    QStringList keys;
    for (const CsvListItem& item : list)
        keys.append(item.key);
    return keys;
}

QStringList textsOf(const QList<CsvListItem>& list)
{
    QStringList texts;
    for (const CsvListItem& item : list)
        texts.append(item.text);
    return texts;
}

// Loads into a list that starts empty. An empty result therefore doesn't tell a file without a
// usable separator from one without data lines; tests that need the difference call
// loadCSVToListView with a filled list.
QList<CsvListItem> load(const QString& path, FirstLine firstLine, int columns = AllColumns,
    NumberFields numbers = NumberFields::Keep)
{
    QList<CsvListItem> list;
    loadCSVToListView(path, firstLine, list, columns, numbers);
    return list;
}

} // namespace

class TestCsv final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. A
    // QCOMPARE that returns early thus can't leave the German locale set for the tests that
    // follow.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void splitsLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain/three fields") << "a;b;c"
                                            << ";" << QStringList {"a", "b", "c"};
        // A separator ends a field, so the last one opens no new field: the line gives the same
        // three fields as the row above without it.
        QTest::newRow("plain/trailing separator adds no field") << "a;b;c;"
                                                                << ";" << QStringList {"a", "b", "c"};
        QTest::newRow("empty field/leading") << ";a"
                                             << ";" << QStringList {"", "a"};
        QTest::newRow("empty field/middle") << "a;;b"
                                            << ";" << QStringList {"a", "", "b"};
        QTest::newRow("empty/line") << ""
                                    << ";" << QStringList {};
        QTest::newRow("empty/blanks only") << "   "
                                           << ";" << QStringList {};
        // The two sides of a field differ: blanks in front go, while those before the separator
        // belong to the value. The formatter relies on this when it encloses a leading blank but
        // leaves a trailing one bare.
        QTest::newRow("blanks/before dropped, after kept") << "  a ;b"
                                                           << ";" << QStringList {"a ", "b"};
        QTest::newRow("blanks/inside kept") << "a b;c"
                                            << ";" << QStringList {"a b", "c"};
        QTest::newRow("quoted/holds separator") << "\"x;y\";z"
                                                << ";" << QStringList {"x;y", "z"};
        QTest::newRow("quoted/blank in front") << " \"x;y\";z"
                                               << ";" << QStringList {"x;y", "z"};
        // Inside an enclosed field two quotes stand for one, and a single quote closes it. Here
        // the last three quotes are one doubled quote followed by the closing one.
        QTest::newRow("quoted/doubled quotes read as one") << "\"say \"\"hi\"\"\";z"
                                                           << ";" << QStringList {"say \"hi\"", "z"};
        // With a separator further on, the field ends there: the c behind the closing quote is
        // lost and the quote itself stays, giving ab\". Compare the row without a separator, where
        // the text behind the quote becomes a field of its own.
        QTest::newRow("quoted/text behind closing quote") << "\"ab\"c;d"
                                                          << ";" << QStringList {"ab\"", "d"};
        QTest::newRow("quoted/never closed") << "a;\"bc"
                                             << ";" << QStringList {"a", "bc"};
        // Without a closing quote the enclosure has no effect on the separator: the opening quote
        // is dropped and the line still splits at the semicolon into bc and d.
        QTest::newRow("quoted/never closed, separator follows") << "\"bc;d"
                                                                << ";" << QStringList {"bc", "d"};
        QTest::newRow("quoted/no separator behind") << "\"ab\""
                                                    << ";" << QStringList {"ab"};
        QTest::newRow("quoted/no separator, text follows") << "\"ab\"cd"
                                                           << ";" << QStringList {"ab", "cd"};
        QTest::newRow("quoted/empty") << "\"\";x"
                                      << ";" << QStringList {"", "x"};
        // A quote encloses a field only at its start; further in it is ordinary text.
        QTest::newRow("quote inside unquoted field") << "ab\"c;d"
                                                     << ";" << QStringList {"ab\"c", "d"};
        QTest::newRow("tab/separator") << "a\tb c\t"
                                       << "\t" << QStringList {"a", "b c"};
        QTest::newRow("comma/separator keeps semicolons") << "a;b,c"
                                                          << "," << QStringList {"a;b", "c"};
        // With an empty separator the whole line is one field, though its leading blank is still
        // dropped.
        QTest::newRow("no separator given/one field") << " a;b"
                                                      << "" << QStringList {"a;b"};
    }

    // An empty line comes back as a list of one element, not as an empty list. Code that counts
    // fields has to allow for the extra element.
    void splitsLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, separator);
        QFETCH(QStringList, fields);
        // The list always ends with one extra empty element behind the fields.
        QCOMPARE(splitCSVLine(line, separator), fields + QStringList {QString()});
    }

    // The expected lines end with a separator because it is written behind each field, the last
    // included. Two empty fields with a tab thus give two tabs, and no fields give an empty line.
    void formatsFields_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringList {"a", "b"} << ";"
                               << "a;b;";
        QTest::newRow("separator encloses") << QStringList {"a;b", "c"} << ";"
                                            << "\"a;b\";c;";
        // A quote alone is no reason to enclose, as the splitter reads it as text when it isn't at
        // the start.
        QTest::newRow("quote inside stays as it is") << QStringList {"ab\"c"} << ";"
                                                     << "ab\"c;";
        // The semicolon forces the enclosure, and once enclosed, the inner quotes must be doubled
        // or the first of them would end the field on reading.
        QTest::newRow("separator and quote") << QStringList {"<NAMEPART(\";\",2)>"} << ";"
                                             << "\"<NAMEPART(\"\";\"\",2)>\";";
        // A bare leading quote would read as an opening one, so the field is enclosed. The three
        // quotes in front are the enclosing one and the doubled first character.
        QTest::newRow("leading quote") << QStringList {"\"x\""} << ";"
                                       << "\"\"\"x\"\"\";";
        QTest::newRow("leading blank") << QStringList {" lead"} << ","
                                       << "\" lead\",";
        QTest::newRow("trailing blank stays bare") << QStringList {"a "} << ";"
                                                   << "a ;";
        QTest::newRow("empty fields") << QStringList {"", ""} << "\t"
                                      << "\t\t";
        QTest::newRow("no fields") << QStringList {} << ";"
                                   << "";
    }

    void formatsFields()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, separator);
        QFETCH(QString, line);
        QCOMPARE(formatCSVLine(fields, separator), line);
    }

    void writtenFieldsReadBackUnchanged_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("separator");
        QTest::newRow("name structure with separator and quotes")
            << QStringList {"Part two", "<NAMEPART(\";\",2)>"} << ";";
        QTest::newRow("leading quote") << QStringList {"\"x\"", "y"} << ";";
        QTest::newRow("leading blank") << QStringList {" lead", "x"} << ";";
        // Written bare, these blanks would be dropped on reading and the field would come back
        // empty.
        QTest::newRow("only blanks") << QStringList {"  ", "x"} << ",";
        // Both fields put a quote right before the closing one. The first is written as
        // \"a;b\"\"\" and the second, a single quote, as four quotes.
        QTest::newRow("quote closing a field with separator") << QStringList {"a;b\"", "\""} << ";";
        QTest::newRow("quote inside") << QStringList {"ab\"c", "\"\""} << ";";
        QTest::newRow("empty fields") << QStringList {"", "", "x", ""} << ";";
        QTest::newRow("tab inside with tab separator") << QStringList {"a\tb", "c"} << "\t";
        QTest::newRow("decimal comma with comma separator") << QStringList {"1,5", "x"} << ",";
    }

    void writtenFieldsReadBackUnchanged()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, separator);
        const QString line = formatCSVLine(fields, separator);
        QCOMPARE(splitCSVLine(line, separator), fields + QStringList {QString()});
    }

    // A candidate is accepted when it occurs in all lines that aren't empty and no other candidate
    // does. In the first row the comma is missing from d;e, so the semicolon wins; in the second
    // both occur in both lines, and the answer is empty.
    void detectsTheSeparator_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("separator");
        QTest::newRow("semicolon everywhere, comma on some") << QByteArray("a;b,c\r\nd;e\r\n") << ";";
        QTest::newRow("semicolon and comma everywhere") << QByteArray("a;b,c\nd,e;f\n") << "";
        QTest::newRow("tab") << QByteArray("a\tb") << "\t";
        QTest::newRow("comma") << QByteArray("a,b\nc,d") << ",";
        QTest::newRow("one line lacks it") << QByteArray("a;b\r\nc\r\n") << "";
        QTest::newRow("empty lines are skipped") << QByteArray("\r\na;b\r\n\r\nc;d\r\n\r\n") << ";";
        QTest::newRow("only empty lines") << QByteArray("\r\n\n\r\n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("no candidate") << QByteArray("abc\r\n") << "";
        // The bytes E4 and FC are not valid UTF-8 here, so detection must not depend on the text
        // decoding as UTF-8.
        QTest::newRow("windows-1252 text") << QByteArray("\xE4;b\r\n\xFC;c\r\n") << ";";
    }

    void detectsTheSeparator()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, separator);
        test::TestDir dir;
        QCOMPARE(getCSVSeparator(dir.createFile("list.csv", bytes)), separator);
    }

    // Three paths that yield no data: a missing file, a folder and an empty path. For these the
    // list must stay as it was, not be emptied.
    void aMissingOrUnreadableFileReadsAsEmpty()
    {
        test::TestDir dir;
        dir.createFile("folder/inner.csv", "a;b\r\n");
        const QList<CsvListItem> before {{"K1", "kept", {"x"}}};
        for (const QString& path : {dir.filePath("missing.csv"), dir.filePath("folder"), QString()}) {
            QCOMPARE(getCSVSeparator(path), QString());
            // A fresh copy for each path, so that damage done by one load doesn't carry over into
            // the check of the next.
            QList<CsvListItem> list = before;
            loadCSVToListView(path, FirstLine::Include, list, AllColumns, NumberFields::Localise);
            QCOMPARE(keysOf(list), keysOf(before));
            QCOMPARE(textsOf(list), textsOf(before));
        }
    }

    void loadingSkipsTheHeaderAndCountsEveryLine()
    {
        test::TestDir dir;
        const QString path = dir.createFile("s.zqp",
            "\r\nName;Structure;\r\nFirst;<Name>;\r\n  ;blank first field;\r\n\r\nSecond;\"<a;b>\";\r\n");
        const QList<CsvListItem> list = load(path, FirstLine::Skip);
        QCOMPARE(keysOf(list), (QStringList {"K1", "K4"}));
        QCOMPARE(textsOf(list), (QStringList {"First", "Second"}));
        QCOMPARE(list[0].subItems, QStringList {"<Name>"});
        QCOMPARE(list[1].subItems, QStringList {"<a;b>"});

        const QList<CsvListItem> withHeader = load(path, FirstLine::Include);
        QCOMPARE(keysOf(withHeader), (QStringList {"K2", "K3", "K6"}));
        QCOMPARE(withHeader[0].text, QStringLiteral("Name"));
    }

    void loadingReplacesTheListOnlyWhenASeparatorIsFound()
    {
        test::TestDir dir;
        QList<CsvListItem> list {{"K7", "old", {}}};
        loadCSVToListView(dir.createFile("none.csv", "just one line\r\n"), FirstLine::Include, list,
            AllColumns, NumberFields::Keep);
        QCOMPARE(keysOf(list), QStringList {"K7"});
        // The list still holds K7 from the load above. This file has a separator but no data
        // behind its header, so the list is replaced by an empty one.
        loadCSVToListView(
            dir.createFile("header.csv", "Name;\r\n"), FirstLine::Skip, list, AllColumns, NumberFields::Keep);
        QVERIFY(list.isEmpty());
    }

    void firstFieldStartsBehindItsFirstBar_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("no bar") << "plain"
                                << "plain";
        QTest::newRow("one bar") << "Key|Name"
                                 << "Name";
        QTest::newRow("two bars") << "a|b|c"
                                  << "b|c";
        QTest::newRow("leading bar") << "|x"
                                     << "x";
        // The text is empty, yet the item is kept: a line is dropped for a blank first field as it
        // stands in the file, before the part up to the bar is cut off.
        QTest::newRow("trailing bar") << "x|"
                                      << "";
    }

    void firstFieldStartsBehindItsFirstBar()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        test::TestDir dir;
        const QList<CsvListItem> list
            = load(dir.createFile("l.csv", (field + ";s;").toUtf8()), FirstLine::Include);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].text, text);
        QCOMPARE(list[0].subItems, QStringList {"s"});
    }

    void numberFieldsTakeTheLocaleDecimalSign_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("localised");
        QTest::newRow("point") << "1.5"
                               << "1,5";
        // The comma is accepted as a decimal mark as well, and German already writes it that way,
        // so the field stays the same.
        QTest::newRow("comma") << "-2,25"
                               << "-2,25";
        QTest::newRow("sign and mark only before digits") << "+.5"
                                                          << "+,5";
        QTest::newRow("integer") << "12"
                                 << "12";
        QTest::newRow("two marks is no number") << "1.2.3"
                                                << "1.2.3";
        QTest::newRow("mark alone is no number") << "."
                                                 << ".";
        QTest::newRow("text") << "v1.5"
                              << "v1.5";
        QTest::newRow("blank inside is no number") << "1. 5"
                                                   << "1. 5";
    }

    void numberFieldsTakeTheLocaleDecimalSign()
    {
        QFETCH(QString, field);
        QFETCH(QString, localised);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        test::TestDir dir;
        // The second line matters for the field -2,25: with the first line alone, comma and tab
        // would both occur in all lines and no separator would be found. As y and z hold no comma,
        // the tab is the one left.
        const QString path = dir.createFile("n.csv", ("x\t" + field + "\t\r\ny\tz\t").toUtf8());
        const auto localisedList = load(path, FirstLine::Include, AllColumns, NumberFields::Localise);
        // Reading with value(0) gives an empty item if nothing was loaded, so the comparison fails
        // instead of the index running past the list.
        QCOMPARE(localisedList.value(0).subItems, QStringList {localised});
        const auto keptList = load(path, FirstLine::Include, AllColumns, NumberFields::Keep);
        QCOMPARE(keptList.value(0).subItems, QStringList {field});
    }

    // The limit counts the first field, which becomes the item's text: 2 columns leave one
    // sub-item. A limit of 0 acts like 1 and still keeps the text, and a limit above the field
    // count adds no empty sub-items.
    void extraFieldsBeyondTheColumnsAreDropped_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("subItems");
        QTest::newRow("no limit") << AllColumns << QStringList {"b", "c", "d"};
        QTest::newRow("two columns") << 2 << QStringList {"b"};
        QTest::newRow("one column") << 1 << QStringList {};
        QTest::newRow("no column") << 0 << QStringList {};
        QTest::newRow("more columns than fields") << 9 << QStringList {"b", "c", "d"};
    }

    void extraFieldsBeyondTheColumnsAreDropped()
    {
        QFETCH(int, columns);
        QFETCH(QStringList, subItems);
        test::TestDir dir;
        const auto list = load(dir.createFile("c.csv", "a,b,c,d\r\n"), FirstLine::Include, columns);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].text, QStringLiteral("a"));
        QCOMPARE(list[0].subItems, subItems);
    }

    void writesTheTableWithHeader()
    {
        test::TestDir dir;
        const QString path = dir.filePath("export.csv");
        const QList<QStringList> rows {{"/music/a.mp3", "Art;ist"}, {"/music/ä.mp3", ""}};
        QVERIFY(writeCSVFile(path, rows, {"<PathFile>", "<ID3_Artist>"}, ";").ok());
        QCOMPARE(dir.read("export.csv"),
            QByteArray("<PathFile>;<ID3_Artist>;\r\n/music/a.mp3;\"Art;ist\";\r\n/music/\xC3\xA4.mp3;;\r\n"));

        // An empty header list still writes its line, which is just a line break.
        // writeListViewToCSV differs: an empty header text there writes no line at all.
        QVERIFY(writeCSVFile(path, {{"x"}}, {}, "\t").ok());
        QCOMPARE(dir.read("export.csv"), QByteArray("\r\nx\t\r\n"));
    }

    void writesTheListWithItsHeaderLine()
    {
        test::TestDir dir;
        // The keys K1 and K2 appear in neither expected file: they aren't stored, and loading
        // makes new ones from the line numbers.
        const QList<CsvListItem> list {{"K1", "a", {"b", "c"}}, {"K2", "d", {}}};
        QVERIFY(writeListViewToCSV(dir.filePath("l.csv"), list, "Name;Structure;", ";").ok());
        QCOMPARE(dir.read("l.csv"), QByteArray("Name;Structure;\r\na;b;c;\r\nd;\r\n"));
        QVERIFY(writeListViewToCSV(dir.filePath("l.csv"), list, "", ",").ok());
        QCOMPARE(dir.read("l.csv"), QByteArray("a,b,c,\r\nd,\r\n"));
    }

    // Line breaks are removed, not replaced by a blank or enclosed: a, CR, LF, b becomes ab, in
    // headers too. Loading takes a file line by line, so a break inside a field would split one
    // row into two.
    void fieldsWithLineBreaksStayOnTheirLine()
    {
        test::TestDir dir;
        const QString path = dir.filePath("l.csv");
        QVERIFY(writeCSVFile(path, {{"a\r\nb", "c\nd"}, {"e", "f"}}, {"h1", "h\r2"}, ";").ok());
        QCOMPARE(dir.read("l.csv"), QByteArray("h1;h2;\r\nab;cd;\r\ne;f;\r\n"));
        QVERIFY(writeListViewToCSV(path, {{"K1", "x\ny", {"z\r"}}}, "", ";").ok());
        const QList<CsvListItem> loaded = load(path, FirstLine::Include);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().text, QStringLiteral("xy"));
        QCOMPARE(loaded.first().subItems, QStringList {"z"});
    }

    void storedStructuresComeBackUnchanged()
    {
        test::TestDir dir;
        const QString path = dir.filePath("structures.zqp");
        const QStringList names {"Part", "Quoted", " lead", "Number", "Both;\"kinds\""};
        // Each value is a hard case for the round trip: separator with quotes, leading quote,
        // leading blank, a number with a decimal point, and quotes around a part of the text.
        const QStringList structures {"<NAMEPART(\";\",2)>", "\"x\"", " lead", "1.5", "a;\"b\";c"};
        QList<CsvListItem> list;
        for (qsizetype k = 0; k < names.size(); ++k)
            list.append({QString(), names[k], {structures[k]}});
        QVERIFY(writeListViewToCSV(path, list, "Name;Structure;", ";").ok());

        // With this locale a load that localises numbers would turn 1.5 into 1,5. Keep must return
        // stored structures exactly as written.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QList<CsvListItem> loaded = load(path, FirstLine::Skip, 2, NumberFields::Keep);
        QCOMPARE(keysOf(loaded), (QStringList {"K1", "K2", "K3", "K4", "K5"}));
        QCOMPARE(textsOf(loaded), names);
        for (qsizetype k = 0; k < names.size(); ++k)
            QCOMPARE(loaded[k].subItems, QStringList {structures[k]});
    }

    void writingReplacesTheFileAndLeavesNoTemporaryFile()
    {
        test::TestDir dir;
        // The old contents are longer than the new ones, so bytes left over from them would show
        // in the comparison.
        const QString path
            = dir.createFile("structures.zqp", "old;contents;\r\nmore;lines;\r\nand;more;\r\n");
        QVERIFY(writeListViewToCSV(path, {{"", "new", {"s"}}}, "Name;Structure;", ";").ok());
        QCOMPARE(dir.read("structures.zqp"), QByteArray("Name;Structure;\r\nnew;s;\r\n"));
        QVERIFY(writeCSVFile(dir.filePath("new.csv"), {}, {"h"}, ",").ok());
        QCOMPARE(dir.read("new.csv"), QByteArray("h,\r\n"));
        QCOMPARE(dir.entries(), (QStringList {"new.csv", "structures.zqp"}));
    }

    // Both writers refuse an empty separator before the existing file is changed. A missing folder
    // is an error too and isn't created; the error names the path that was asked for, and the
    // final listing shows that nothing was left behind.
    void writingFailsCleanly()
    {
        test::TestDir dir;
        const QString path = dir.createFile("keep.csv", "a;b;\r\n");
        const auto noSeparator = writeListViewToCSV(path, {{"", "x", {}}}, "", "");
        QVERIFY(!noSeparator.ok());
        QVERIFY(!writeCSVFile(path, {{"x"}}, {}, "").ok());
        QCOMPARE(dir.read("keep.csv"), QByteArray("a;b;\r\n"));

        const auto noFolder = writeCSVFile(dir.filePath("missing/x.csv"), {{"x"}}, {"h"}, ";");
        QVERIFY(!noFolder.ok());
        QCOMPARE(noFolder.error().path, dir.filePath("missing/x.csv"));
        QCOMPARE(dir.entries(), QStringList {"keep.csv"});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include belongs at the
// end because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"
