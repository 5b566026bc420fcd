/*
 * Tests the folder scan that fills a FileCollection, the collection's own lookup, and the name
 * filter. The scan tests build a small tree in a temporary folder, run createFileCollection on it
 * and compare the resulting keys in order, since later steps depend on that order as well as on
 * the content. Progress hooks are captured into local lists to check what is reported and when.
 * The collection and filter tests need no files.
 */
#include <sys/stat.h>

#include <QFile>
#include <QTest>

#include "app/AppState.h"
#include "support/TestDir.h"
#include "tools/folder_scan.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Lists the keys by index, so comparisons cover the order as well as the set of files.
QStringList keysOf(const FileCollection& files)
{
    QStringList keys;
    for (qsizetype i = 0; i < files.count(); ++i)
        keys.append(files.key(i));
    return keys;
}

} // namespace

class TestFolderScan final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests. The progress tests compare English wording, so the
    // language file is set here, after the reset so that the reset cannot undo it.
    void initTestCase()
    {
        resetAppState();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    }

    void walksBreadthFirstWithKeysRelativeToTheRoot_data()
    {
        QTest::addColumn<QString>("rootSuffix");
        QTest::addColumn<bool>("subFolders");
        QTest::addColumn<QStringList>("keys");
        // The root's own name recurs below it: keys never lose such a part.
        const QStringList all {"a.txt", "README", "Zeta.txt", "Data/x.txt", "data/y.txt", "Sub/b.txt",
            "Data/Data/deep.txt", "Sub/Deeper/c.txt"};
        QTest::newRow("sub-folders") << "Data" << true << all;
        QTest::newRow("trailing slash") << "Data/" << true << all;
        QTest::newRow("root only") << "Data" << false << QStringList {"a.txt", "README", "Zeta.txt"};
    }

    void walksBreadthFirstWithKeysRelativeToTheRoot()
    {
        QFETCH(QString, rootSuffix);
        QFETCH(bool, subFolders);
        QFETCH(QStringList, keys);
        TestDir dir;
        // Created in another order than expected back, so the keys cannot come out right by
        // creation order.
        for (const char* name : {"Data/Zeta.txt", "Data/a.txt", "Data/README", "Data/Sub/b.txt",
                 "Data/Sub/Deeper/c.txt", "Data/Data/x.txt", "Data/Data/Data/deep.txt", "Data/data/y.txt"})
            dir.createFile(QString::fromLatin1(name), "x");
        // An empty folder adds no key.
        QDir().mkpath(dir.filePath("Data/Empty"));
        FileCollection files;
        // An entry from an earlier scan must be gone afterwards: the scan replaces the content and
        // does not add to it.
        files.add(QStringLiteral("stale"), {});
        // The suffix is joined without a separator, so this relies on path() ending in a slash.
        createFileCollection(files, dir.path() + rootSuffix, subFolders, QStringLiteral("*.*"));
        QCOMPARE(keysOf(files), keys);
    }

    void takesRegularFilesAndFollowsNoLinkToAFolder()
    {
        TestDir dir;
        const QString root = dir.filePath("root");
        dir.createFile("root/file.txt", "12345");
        dir.createFile("outside/other.txt", "x");
        QVERIFY(QFile::link(dir.filePath("outside"), root + "/folderLink"));
        // This link points back to its own root; following it would never end or would repeat
        // keys.
        QVERIFY(QFile::link(root, root + "/loop"));
        QVERIFY(QFile::link(root + "/file.txt", root + "/fileLink.txt"));
        // The target gone.txt does not exist, so this link leads to no file.
        QVERIFY(QFile::link(root + "/gone.txt", root + "/broken.txt"));
        // The filter below takes every name, so the pipe can only be left out because of its kind.
        QCOMPARE(::mkfifo(QFile::encodeName(root + "/pipe.txt").constData(), 0600), 0);
        FileCollection files;
        createFileCollection(files, root, true, QStringLiteral("*"));
        QCOMPARE(keysOf(files), (QStringList {"file.txt", "fileLink.txt"}));
        QCOMPARE(files.file(0).size, 5);
    }

    void reportsProgressPerFileTakenOnly()
    {
        TestDir dir;
        dir.createFile("a.jpg");
        dir.createFile("b.gif");
        dir.createFile("Sub/c.jpg");
        QStringList texts;
        int folders = 0;
        FolderScanHooks hooks {
            [&texts](const QString& text) { texts.append(text); }, [&folders] { ++folders; }};
        FileCollection files;
        createFileCollection(files, dir.path(), true, QStringLiteral("*.jpg"), hooks);
        QCOMPARE(keysOf(files), (QStringList {"a.jpg", "Sub/c.jpg"}));
        // b.gif gives no text, and the folder number counts folders reached so far, not those with
        // matches alone.
        QCOMPARE(texts, (QStringList {"1 files found in 1 folders", "2 files found in 2 folders"}));
        QCOMPARE(folders, 2);

        texts.clear();
        // The collection still holds two files from the scan above, so a count of 0 shows that a
        // missing or empty root also clears it.
        for (const QString& missing : {dir.filePath("none"), QString()}) {
            createFileCollection(files, missing, true, QStringLiteral("*.*"), hooks);
            QCOMPARE(files.count(), 0);
        }
        QVERIFY(texts.isEmpty());
    }

    void keepsTheProgressMovingThroughALargeFolderToTheFinalCount()
    {
        TestDir dir;
        for (int i = 0; i < 2500; ++i)
            dir.createFile(QStringLiteral("big/%1.txt").arg(i));
        dir.createFile("big/skipped.gif");
        dir.createFile("big/Sub/last.txt");
        QStringList texts;
        FolderScanHooks hooks {[&texts](const QString& text) { texts.append(text); }, {}};
        FileCollection files;
        createFileCollection(files, dir.filePath("big"), true, QStringLiteral("*.txt"), hooks);
        QCOMPARE(files.count(), 2501);
        // More than two texts means that the large folder reported on the way and not just at its
        // end. The check also keeps the index below in range.
        QVERIFY2(texts.size() > 2, qPrintable(texts.join(u'|')));
        // The folder's full count must be told before the scan moves on to Sub, even if 2500 does
        // not fall on a regular reporting step.
        QCOMPARE(texts.at(texts.size() - 2), QStringLiteral("2500 files found in 1 folders"));
        QCOMPARE(texts.last(), QStringLiteral("2501 files found in 2 folders"));
    }

    void findsEveryKeyAtItsPlaceAndRefusesATakenOne()
    {
        FileCollection files;
        const auto keyOf = [](int i) {
            // Neighbours differ only in case: 2 gives a/file1 and 3 gives a/File1. Both must be
            // kept as separate keys.
            return (i % 2 ? QStringLiteral("a/File%1") : QStringLiteral("a/file%1")).arg(i / 2);
        };
        for (int i = 0; i < 5000; ++i)
            QVERIFY(files.add(keyOf(i), {i, i}));
        // The refused add carries size 1; the loop below finds 4321 still there, so the first
        // entry was not overwritten.
        QVERIFY(!files.add(keyOf(4321), {1, 1}));
        QCOMPARE(files.count(), 5000);
        for (int i = 0; i < 5000; ++i) {
            QCOMPARE(files.indexOf(keyOf(i)), i);
            QCOMPARE(files.file(i).size, i);
        }
        QCOMPARE(files.indexOf(QStringLiteral("a/FILE1")), -1);
        files.clear();
        // Clearing must empty the lookup too, or old keys would point to places that no longer
        // exist. The next key added then starts at 0 again.
        QCOMPARE(files.indexOf(keyOf(0)), -1);
        QVERIFY(files.add(keyOf(7), {}));
        QCOMPARE(files.indexOf(keyOf(7)), 0);
    }

    void matchesNamesAgainstEachPatternOfTheList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<bool>("matches");
        QTest::newRow("second pattern, case ignored") << "Photo.JPG"
                                                      << "*.png;*.jpg" << true;
        QTest::newRow("no pattern fits") << "x.gif"
                                         << "*.jpg;*.png" << false;
        QTest::newRow("upper-case pattern") << "notes.txt"
                                            << "*.TXT" << true;
        QTest::newRow("whole name") << "xabc.txt"
                                    << "a*" << false;
        QTest::newRow("digit") << "file7.txt"
                               << "file#.txt" << true;
        QTest::newRow("one digit only") << "file10.txt"
                                        << "file#.txt" << false;
        // The character is a digit in Unicode, but # takes only 0 to 9.
        QTest::newRow("digit of another script")
            << QString::fromUtf8("file\u0663.txt") << "file#.txt" << false;
        // Case is ignored inside brackets as well, so A counts as the excluded a.
        QTest::newRow("not in list") << "Abc"
                                     << "[!a]*" << false;
        QTest::newRow("range") << "m.txt"
                               << "[a-z].txt" << true;
        QTest::newRow("dot is literal") << "README"
                                        << "*.txt" << false;
        // Taken literally this pattern would need a dot; it is a special case that fits any name.
        QTest::newRow("star dot star takes every name") << "README"
                                                        << "*.*" << true;
        // A blank after the semicolon belongs to the pattern, so " *.doc" fits only names that
        // begin with a blank, as the next row shows.
        QTest::newRow("blank not trimmed") << "x.doc"
                                           << "*.txt; *.doc" << false;
        QTest::newRow("blank kept") << " x.doc"
                                    << "*.txt; *.doc" << true;
        // The empty part between the two semicolons fits no name here; it does not act as
        // "everything".
        QTest::newRow("empty part") << "x"
                                    << "a;;b" << false;
        QTest::newRow("empty list") << "x"
                                    << "" << false;
        QTest::newRow("unclosed bracket is a character") << "[ab"
                                                         << "[ab" << true;
    }

    void matchesNamesAgainstEachPatternOfTheList()
    {
        QFETCH(QString, name);
        QFETCH(QString, patterns);
        QFETCH(bool, matches);
        QCOMPARE(matchesFilter(name, patterns), matches);
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "test_folder_scan.moc"
