// The rename run on folders reached under more than one path, folders replaced while the run
// yields, and names at the file system's length limit, on real folders.
#include <unistd.h>

#include <QTest>

#include "app/AppState.h"
#include "engine/RenameFixture.h"
#include "engine/rename_run.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

// Creates the symbolic link `link` pointing to `target`, and returns false if the link cannot be
// made, for instance because something already has that name. Both paths are given without a
// closing slash.
bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// A row of `folder` (ending in "/") renaming `name` to `newName`.
void listRow(FileListStore& store, const QString& folder, const QString& name, const QString& newName,
    const FolderIdentity& identity = {})
{
    // The key is the path as the caller spells it, so the same file listed through a link gets a
    // key of its own.
    FileRow row(folder + name, folder, name);
    row.setNewName(newName);
    row.setFolderIdentity(identity);
    QVERIFY(store.appendRow(std::move(row)));
}

// Lists the visible files of `folder` in name order as "name=content". The content tells which
// file now has a name: "a=d/b" is the file created as d/b, now called a. `folder` must end in "/",
// as names are appended to it directly.
QStringList folderState(const QString& folder)
{
    QStringList state;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(folder + name);
        state.push_back(
            name + u'=' + (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "?"));
    }
    return state;
}

} // namespace

class TestRenameRunFolders final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        appState().strDataPath = m_data.path();
    }

    void oneFolderUnderTwoPathsIsOneFolderToTheRun()
    {
        test::TestDir dir;
        test::createFiles(dir, {"d/a", "d/b"});
        QVERIFY(makeLink(dir.filePath("d"), dir.filePath("L")));
        FileListStore store;
        // b can take the name a only once a has become c. If L/a counted as a separate file, its
        // row could by then reach the former b and rename it to x.
        listRow(store, dir.path() + "d/", "b", "a");
        listRow(store, dir.path() + "d/", "a", "c");
        listRow(store, dir.path() + "L/", "a", "x");

        const RenameReport report = renameFiles(store, AllRows);

        // The third row names the file of the second: it is refused, and b never takes a
        // name meant for a.
        QCOMPARE(folderState(dir.path() + "d/"), (QStringList {"a=d/b", "c=d/a"}));
        QCOMPARE(report.failures.size(), 1);
        QCOMPARE(report.failures.first().source, dir.path() + "L/a");
        QCOMPARE(report.renamedKeys.size(), 2);
        QCOMPARE(store.row(0).key(), dir.path() + "d/a");
        QCOMPARE(store.row(1).key(), dir.path() + "d/c");
    }

    void folderReplacedByALinkIsReportedAndLeftAlone_data()
    {
        QTest::addColumn<bool>("duringRun");
        addRow("replaced/before the run", false);
        addRow("replaced/while the run yields", true);
    }
    void folderReplacedByALinkIsReportedAndLeftAlone()
    {
        QFETCH(bool, duringRun);
        test::TestDir dir;
        test::createFiles(dir, {"d/a", "other/a"});
        const QString folder = dir.path() + "d/";
        FileListStore store;
        // The identity is taken while d is still the real folder, so in both cases the row
        // describes the folder that later becomes d.old.
        listRow(store, folder, "a", "b", folderIdentity(folder));
        // As a hook this may be called more than once, so it does nothing once d is a link. Both
        // folders hold a file a, so the row's path still leads to a file after the exchange, and
        // only the folder itself differs.
        const auto replace = [&] {
            if (QFileInfo(dir.filePath("d")).isSymLink())
                return;
            QVERIFY(QDir(dir.path()).rename("d", "d.old"));
            QVERIFY(makeLink(dir.filePath("other"), dir.filePath("d")));
        };
        RenameHooks hooks;
        if (duringRun)
            hooks.yieldToEvents = replace;
        else
            replace();

        const RenameReport report = renameFiles(store, AllRows, hooks);

        QCOMPARE(report.failures.size(), 1);
        QVERIFY(report.renamedKeys.isEmpty());
        // The contents show that neither the link's target nor the moved folder was touched.
        QCOMPARE(folderState(dir.path() + "other/"), QStringList {"a=other/a"});
        QCOMPARE(folderState(dir.path() + "d.old/"), QStringList {"a=d/a"});
        QCOMPARE(store.row(0).key(), folder + "a");
    }

    void namesAtTheLengthLimitSwapLikeShortOnes_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<QString>("tail");
        addRow("length/254", 254, QChar(u'a'), QString());
        addRow("length/255", 255, QChar(u'a'), QString());
        // Two bytes a character: the temporary name is cut in characters, counted in bytes.
        addRow("two-byte/254 bytes", 127, QChar(u'\u00E9'), QString());
        addRow("two-byte/255 bytes", 127, QChar(u'\u00E9'), QStringLiteral("x"));
    }
    void namesAtTheLengthLimitSwapLikeShortOnes()
    {
        QFETCH(int, length);
        QFETCH(QChar, letter);
        QFETCH(QString, tail);
        test::TestDir dir;
        const QString a = QString(length, letter) + tail;
        // b differs from a in its last letter before the tail. With 127 two-byte letters and the
        // tail x, a has 254 + 1 = 255 bytes and b has 252 + 1 + 1 = 254.
        const QString b = QString(length - 1, letter) + u'b' + tail;
        test::createFiles(dir, {a, b});
        FileListStore store;
        test::listFiles(dir, store, {a + u'>' + b, b + u'>' + a});

        const RenameReport report = renameFiles(store, AllRows);

        QVERIFY(!report.hasFailures());
        QStringList expected {a + u'=' + b, b + u'=' + a};
        expected.sort();
        QCOMPARE(test::diskState(dir), expected);
    }

private:
    test::TestDir m_data;
};

QTEST_GUILESS_MAIN(TestRenameRunFolders)
#include "test_rename_run_folders.moc"
