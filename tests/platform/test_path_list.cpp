/*
 * Checks the functions that join, complete and split path lists held in one string, where a NUL
 * ends each path and one more ends the list. Qt Test calls each _data slot first, then runs the
 * test of the same name once for each row it added.
 */
#include <QTest>

#include "platform/path_list.h"
#include "support/TableRow.h"

using namespace kalvo;

namespace {

// fromUtf8 reads up to the first NUL, so the NULs go in after the conversion; a path given here
// cannot hold "|" itself.
QString nuls(const char* text)
{
    // "|" stands for a NUL, which a literal cannot show.
    return QString::fromUtf8(text).replace(u'|', QChar(0));
}

} // namespace

class TestPathList final : public QObject {
    Q_OBJECT

private slots:
    void joinsPathsEachFollowedByANulAndOneMore()
    {
        QCOMPARE(joinFileList({"a", "b"}), nuls("a|b||"));
        QCOMPARE(joinFileList({"/x/one file"}), nuls("/x/one file||"));
        // With no path to end, only the list's closing NUL is left.
        QCOMPARE(joinFileList({}), nuls("|"));
    }

    void addDoubleNullCompletesTheEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        test::addRow("empty", QString(), nuls("||"));
        test::addRow("plain", nuls("a"), nuls("a||"));
        test::addRow("one nul", nuls("a|"), nuls("a||"));
        test::addRow("two nuls", nuls("a||"), nuls("a||"));
        test::addRow("list", nuls("a|b||"), nuls("a|b||"));
    }

    void addDoubleNullCompletesTheEnd()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString& completed = addDoubleNull(text);
        QCOMPARE(text, expected);
        // Equal addresses show that the argument itself was changed and returned, not a copy.
        QCOMPARE(&completed, &text);
    }

    void splitsListsAndTellsThemFromPlainPaths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("isList");
        test::addRow("list/two", nuls("/a/x|/b/y||"), QStringList {"/a/x", "/b/y"}, true);
        test::addRow("list/one", nuls("/a/x||"), QStringList {"/a/x"}, true);
        test::addRow("plain path", nuls("/a/x"), QStringList {"/a/x"}, false);
        // A single NUL at the end is dropped from the path but makes no list.
        test::addRow("path with one nul", nuls("/a/x|"), QStringList {"/a/x"}, false);
        test::addRow("empty", QString(), QStringList {}, false);
        test::addRow("stops at the end mark", nuls("/a||/b||"), QStringList {"/a"}, true);
    }

    void splitsListsAndTellsThemFromPlainPaths()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, paths);
        QFETCH(bool, isList);
        QCOMPARE(splitFileList(text), paths);
        QCOMPARE(isFileList(text), isList);
        // For the empty row this splits a lone NUL, which must give no paths.
        QCOMPARE(splitFileList(joinFileList(paths)), paths);
    }
};

QTEST_GUILESS_MAIN(TestPathList)
#include "test_path_list.moc"
