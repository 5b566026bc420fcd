/*
 * Checks the adding and removing of a trailing slash, and the creation of a folder together with
 * its missing parents. The creation tests work in a folder of their own and look at what is on
 * disk afterwards as well as at the returned value, since a failed call may still leave folders
 * behind.
 */
#include <QDir>
#include <QTest>

#include "app/folder_path.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;

class TestFolderPath final : public QObject {
    Q_OBJECT

private slots:
    // Adding changes only a path that does not end in a slash yet. Removing takes one slash at
    // most, so "/home//" becomes "/home/", and the root keeps its slash.
    void addsAndRemovesOneTrailingSlash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("removed");

        test::addRow("empty", "", "/", "");
        test::addRow("root", "/", "/", "/");
        test::addRow("folder", "/home/user", "/home/user/", "/home/user");
        test::addRow("folder with slash", "/home/user/", "/home/user/", "/home/user");
        test::addRow("two slashes", "/home//", "/home//", "/home/");
        test::addRow("relative", "a", "a/", "a");
    }

    void addsAndRemovesOneTrailingSlash()
    {
        QFETCH(QString, path);
        QFETCH(QString, added);
        QFETCH(QString, removed);
        QCOMPARE(addBackslash(path), added);
        QCOMPARE(removeBackslash(path), removed);
    }

    void createsEveryMissingFolder()
    {
        test::TestDir dir;
        QVERIFY(createFolderPath(dir.filePath("a/b/c")));
        QVERIFY(QFileInfo(dir.filePath("a/b/c")).isDir());
        // The path of the test folder already ends in a slash, so none is put between. "a/b"
        // exists from the call before and only "d" is new; the slash at the end does no harm.
        QVERIFY(createFolderPath(dir.path() + QStringLiteral("a/b/d/")));
        QVERIFY(QFileInfo(dir.filePath("a/b/d")).isDir());
    }

    void succeedsWithoutChangesWhenEveryFolderExists()
    {
        test::TestDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("x/y")));
        const QStringList before = QDir(dir.filePath("x")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY(createFolderPath(dir.filePath("x/y")));
        QVERIFY(createFolderPath(QStringLiteral("/")));
        QCOMPARE(QDir(dir.filePath("x")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void failsOnPathsThatCannotBeCreated()
    {
        test::TestDir dir;
        dir.createFile("plain", "data");
        QVERIFY(!createFolderPath(dir.filePath("plain/sub")));
        QCOMPARE(dir.read("plain"), QByteArray("data"));
        // The path exists, but as a file, so this is no success.
        QVERIFY(!createFolderPath(dir.filePath("plain")));

        // The walk stops at the name that cannot exist and keeps what it made before.
        const QString tooLong(300, u'n');
        // Linux file systems commonly allow 255 bytes in a name, and this one has 300.
        QVERIFY(
            !createFolderPath(dir.filePath(QStringLiteral("made/") + tooLong + QStringLiteral("/after"))));
        QVERIFY(QFileInfo(dir.filePath("made")).isDir());
    }

    void refusesPathsThatAreNotAbsolute()
    {
        test::TestDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Both results are kept and checked after the old working folder is back, because a failed
        // QVERIFY leaves the function at once and later tests would run in the wrong folder.
        const bool relative = createFolderPath(QStringLiteral("rel/sub"));
        const bool empty = createFolderPath(QString());
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(!relative);
        QVERIFY(!empty);
        // A relative path that was accepted would have left "rel" here, in what was the working
        // folder.
        QVERIFY(dir.entries().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderPath)
#include "test_folder_path.moc"
