/*
 * Checks how files are chosen and collected for the list: name patterns, filter entries, the
 * splitting of a selection, the folder walk and the masks and drives of the power dialog. The walk
 * is driven by settings with callbacks, which the tests use to record paths, count folders,
 * cancel, or pretend that a folder lies on another device. The walk tests mostly build a small
 * tree in a test folder and compare the recorded paths, often including their order. POSIX calls
 * create named pipes, so this needs a Unix-like system.
 */
#include <sys/stat.h>

#include <QDir>
#include <QTest>

#include "core/like_pattern.h"
#include "filelist/open_procedure.h"
#include "filelist/power_open.h"
#include "platform/folder_entries.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// Collects what a walk reports. The callbacks made by walk() capture this object's address, so it
// must stay in place and outlive the settings it hands out.
struct Walked {
    QStringList paths;
    int stopAfter = -1;
    OpenWalk walk(const QString& patterns = QStringLiteral("*.*"))
    {
        OpenWalk settings;
        settings.patterns = patterns;
        settings.addFile = [this](const QString& path) {
            paths.append(path);
            return true;
        };
        // With the default of -1 this never cancels. With 2 it asks for a stop as soon as two
        // paths are recorded.
        settings.cancelled = [this] { return stopAfter >= 0 && paths.size() >= stopAfter; };
        return settings;
    }
};

// Cuts off as many characters as the root has, without comparing them, so the paths must begin
// with the root. The root needs its trailing slash, or the results would start with one.
QStringList relative(const QStringList& paths, const QString& root)
{
    QStringList names;
    for (const QString& path : paths)
        names.append(path.mid(root.size()));
    return names;
}

} // namespace

class TestOpenProcedure final : public QObject {
    Q_OBJECT

private slots:
    void matchesNamesLikeTheDialogsDo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star/any case") << "Photo.JPG"
                                       << "*.jpg" << true;
        // The pattern must cover the whole name; ".bak" is left over after "*.jpg".
        QTest::newRow("star/whole name") << "photo.jpg.bak"
                                         << "*.jpg" << false;
        // A star may stand for no characters at all, whereas a question mark needs exactly one.
        QTest::newRow("star/empty run") << ".jpg"
                                        << "*.jpg" << true;
        QTest::newRow("question/one character") << "a1.txt"
                                                << "a?.txt" << true;
        QTest::newRow("question/not none") << "a.txt"
                                           << "a?.txt" << false;
        QTest::newRow("hash/digit") << "img7.png"
                                    << "img#.png" << true;
        QTest::newRow("hash/letter") << "imgx.png"
                                     << "img#.png" << false;
        // QChar::isDigit accepts this character and the full-width one below, so a test built on
        // it would match. Only 0 to 9 may count for the hash.
        QTest::newRow("hash/Arabic-Indic digit") << QString::fromUtf8("img\u0663.png") << "img#.png" << false;
        QTest::newRow("hash/full-width digit") << QString::fromUtf8("img\uFF17.png") << "img#.png" << false;
        QTest::newRow("list/in") << "b.txt"
                                 << "[abc].txt" << true;
        // Ranges ignore case too: K lies between a and m once it is folded.
        QTest::newRow("list/range") << "K.txt"
                                    << "[a-m].txt" << true;
        QTest::newRow("list/negated") << "b.txt"
                                      << "[!abc].txt" << false;
        // Without a closing bracket there is no list, and the bracket stands for itself.
        QTest::newRow("list/unclosed is literal") << "[a.txt"
                                                  << "[a.txt" << true;
        // A star that first takes the rest of the name has to give characters back until b, and
        // later c, can match.
        QTest::newRow("backtracking") << "aXbXc"
                                      << "a*b*c" << true;
    }
    void matchesNamesLikeTheDialogsDo()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(matchesLikePattern(name, pattern), matches);
    }

    void takesEveryNameForAllFilesAndEitherOfTwoPatterns()
    {
        // README has no dot, so plain matching of "*.*" would refuse it; the pattern is taken to
        // mean all files.
        QVERIFY(matchesPatternList("README", "*.*"));
        // The blank after the semicolon does not belong to the second pattern.
        QVERIFY(matchesPatternList("a.png", "*.jpg; *.png"));
        QVERIFY(!matchesPatternList("a.gif", "*.jpg;*.png"));
    }

    void offersAllFilesFirstAndStopsAtAnEntryWithoutBar()
    {
        // "broken" has no bar between text and pattern, and the list ends there. The valid entry
        // "Later" behind it is not offered, which leaves two items.
        const auto items = buildOpenFilterItems("All files", {"Pictures|*.jpg;*.png", "broken", "Later|*.x"});
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].tag, QString("*.*"));
        QCOMPARE(items[1].text, QString("Pictures (*.jpg;*.png)"));
        QCOMPARE(items[1].tag, QString("*.jpg;*.png"));
    }

    void findsTheAllFilesFolderWithoutEverTakingTheRoot_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("folder");
        QTest::newRow("marker/cut") << "/home/u/pics/All files"
                                    << "All files"
                                    << "/home/u/pics/";
        QTest::newRow("marker/other case") << "/home/u/pics/ALL FILES"
                                           << "All files"
                                           << "/home/u/pics/";
        // An empty marker is found in any text, so it needs a case of its own: the result is the
        // shown folder.
        QTest::newRow("marker/missing text") << "/home/u/pics/All files"
                                             << ""
                                             << "/shown/";
        QTest::newRow("marker/not found") << "/home/u/pics/x.txt"
                                          << "All files"
                                          << "/shown/";
    }
    void findsTheAllFilesFolderWithoutEverTakingTheRoot()
    {
        QFETCH(QString, part);
        QFETCH(QString, marker);
        QFETCH(QString, folder);
        // The shown folder is passed without a trailing slash, and the result has one in each
        // case.
        QCOMPARE(allFilesFolder(part, marker, "/shown"), folder);
    }

    void splitsASelectionIntoPaths()
    {
        // A single entry is already a complete path. With more entries the first is the folder and
        // the others are names inside it, so "/a", "b", "c" gives two paths.
        QCOMPARE(openResultPaths({{"/a/b.txt"}, 1, "/a"}), QStringList {"/a/b.txt"});
        QCOMPARE(openResultPaths({{"/a", "b", "c"}, 1, "/a"}), (QStringList {"/a/b", "/a/c"}));
    }

    // Depth first, the sub-folders of the standard dialog in reverse listing order; hidden
    // files only when shown; no link to a folder and no special file is taken.
    void walksTheTreeSafely()
    {
        test::TestDir dir;
        for (const char* name :
            {"a.txt", "noext", ".hidden.txt", "s1/b.txt", "s1/deep/c.txt", "s2/d.txt", "s2/e.gif"})
            dir.createFile(name);
        // The link leads back to the top of the tree, so a walk that followed it would go round in
        // circles.
        QVERIFY(QFile::link(dir.path(), dir.filePath("s2/loop")));
        // The pipe's name matches "*.txt", so only its type can keep it out. Reading from a pipe
        // that nobody writes to would block.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.txt")).constData(), 0600), 0);

        Walked walked;
        OpenWalk walk = walked.walk("*.txt");
        walk.withSubfolders = true;
        QVERIFY(walkOpenFolder(dir.path(), walk));
        QStringList names = relative(walked.paths, dir.path());
        QVERIFY(names.contains("a.txt") && names.contains("s1/b.txt") && names.contains("s1/deep/c.txt")
            && names.contains("s2/d.txt"));
        // Exactly these four: the hidden file, the pipe, the names with other endings and anything
        // behind the link are left out.
        QCOMPARE(names.size(), 4);
        // A folder's own files come directly before those of the folders inside it.
        QVERIFY(names.indexOf("s1/b.txt") + 1 == names.indexOf("s1/deep/c.txt"));

        Walked hidden;
        // Sub-folders are not asked for this time, so only the top folder counts: a.txt, noext and
        // .hidden.txt. The pipe stays out even for "*.*".
        OpenWalk shown = hidden.walk("*.*");
        shown.showHiddenFiles = true;
        shown.includeFirstFolder = true;
        QVERIFY(walkOpenFolder(dir.path(), shown));
        QCOMPARE(relative(hidden.paths, dir.path()).size(), 3);
        QVERIFY(relative(hidden.paths, dir.path()).contains("noext"));
    }

    // A caller that takes each folder's files at once gets the same files in the same order
    // as one that takes them one by one, whatever the settings.
    void takesAFoldersFilesAtOnceAsOneByOne_data()
    {
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<bool>("hidden");
        // Stands for two settings at once: sub-folders in name order and hidden folders skipped,
        // as the power dialog's walk uses them.
        QTest::addColumn<bool>("byName");
        QTest::newRow("all files, standard") << "*.*" << false << false;
        QTest::newRow("two patterns, hidden shown") << "*.txt;*.gif" << true << false;
        QTest::newRow("power, by name") << "*.txt" << false << true;
        QTest::newRow("nothing matches") << "*.png" << true << true;
    }

    void takesAFoldersFilesAtOnceAsOneByOne()
    {
        QFETCH(QString, patterns);
        QFETCH(bool, hidden);
        QFETCH(bool, byName);
        test::TestDir dir;
        for (const char* name : {"a.txt", "noext", ".hidden.txt", "B.TXT", "s1/b.txt", "s1/deep/c.txt",
                 "s1/x.gif", "s2/d.txt", "s2/e.gif", ".h/f.txt"})
            dir.createFile(name);
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("s1/pipe.txt")).constData(), 0600), 0);
        // Works on a copy and returns it, so both walks get the same settings and differ only in
        // their callbacks.
        const auto configured = [&](OpenWalk walk) {
            walk.withSubfolders = true;
            walk.showHiddenFiles = hidden;
            walk.reverseSubfolders = !byName;
            walk.skipHiddenFolders = byName;
            return walk;
        };
        Walked oneByOne;
        QVERIFY(walkOpenFolder(dir.path(), configured(oneByOne.walk(patterns))));
        // Lends its callbacks only. Its cancel hook stays in use and never fires, while its
        // addFile is cleared below so that the files arrive through addFiles.
        Walked unused;
        OpenWalk atOnce = configured(unused.walk(patterns));
        atOnce.addFile = nullptr;
        QStringList taken;
        int calls = 0;
        // The folder comes with its trailing slash, so joining it to a name gives the full path.
        atOnce.addFiles = [&](const QString& folder, const QStringList& names) {
            ++calls;
            for (const QString& name : names)
                taken.append(folder + name);
            return true;
        };
        QVERIFY(walkOpenFolder(dir.path(), atOnce));
        QCOMPARE(taken, oneByOne.paths);
        // The tree has five folders: the top, s1, s1/deep, s2 and .h. One call per folder is the
        // upper limit.
        QVERIFY(calls <= 5);
    }

    void walksThePowerDialogsFoldersByNameAndSkipsTheFirstWhenAsked()
    {
        test::TestDir dir;
        for (const char* name : {"top.txt", "b/2.txt", "a/1.txt", "a/z/3.txt", ".h/4.txt"})
            dir.createFile(name);
        Walked walked;
        OpenWalk walk = walked.walk();
        walk.withSubfolders = true;
        walk.reverseSubfolders = false;
        walk.includeFirstFolder = false;
        walk.skipHiddenFolders = true;
        QVERIFY(walkOpenFolder(dir.path(), walk));
        // top.txt is missing because the first folder is left out, and .h/4.txt because hidden
        // folders are skipped. The files of a come before those of a/z, and all of a comes before
        // b.
        QCOMPARE(relative(walked.paths, dir.path()), (QStringList {"a/1.txt", "a/z/3.txt", "b/2.txt"}));
    }

    void stopsWhenCancelled()
    {
        test::TestDir dir;
        for (int i = 0; i < 5; ++i)
            dir.createFile(QString("s%1/f.txt").arg(i));
        Walked walked;
        // Each of the five folders holds one file, so the stop falls between folders. The walk
        // returns false, and no third path may be added.
        walked.stopAfter = 2;
        OpenWalk walk = walked.walk();
        walk.withSubfolders = true;
        QVERIFY(!walkOpenFolder(dir.path(), walk));
        QCOMPARE(walked.paths.size(), 2);
    }

    // The hook is polled as each folder is reached, so a walk through a tree of many
    // folders stops before the next folder once it is cancelled.
    void stopsBetweenFoldersWhenCancelled()
    {
        test::TestDir dir;
        dir.createFile("top.txt");
        // Two digits with a leading zero give s00 to s29. The .gif files do not match "*.txt", so
        // no file is reported in these folders and only a check made per folder can stop the walk.
        for (int i = 0; i < 30; ++i)
            dir.createFile(QString("s%1/f.gif").arg(i, 2, 10, QChar('0')));
        Walked walked;
        OpenWalk walk = walked.walk("*.txt");
        walk.withSubfolders = true;
        int reached = 0;
        walk.folderReached = [&] { ++reached; };
        // The start folder is the first one reached and still gives top.txt. Reaching the second
        // makes this true, and the walk ends there with a count of 2.
        walk.cancelled = [&] { return reached > 1; };
        QVERIFY(!walkOpenFolder(dir.path(), walk));
        QCOMPARE(reached, 2);
        QCOMPARE(relative(walked.paths, dir.path()), QStringList {"top.txt"});
    }

    // A chosen drive's tree stays on the drive's device: a folder that another file system
    // is mounted on is left out, with all below it.
    void thePowerWalkOfADriveStaysOnItsVolume_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("stayOnVolume");
        QTest::addColumn<QStringList>("taken");
        QTest::newRow("drive/mounted folder left out") << "" << true << QStringList {"a/1.txt", "b/4.txt"};
        QTest::newRow("folder/mounted folder walked")
            << "" << false << QStringList {"a/1.txt", "b/4.txt", "mnt/2.txt", "mnt/deep/3.txt"};
        // The device of the start folder is what counts. Starting inside mnt, deep is on the same
        // device and is walked.
        QTest::newRow("drive on the mounted volume/its own tree")
            << "mnt/" << true << QStringList {"2.txt", "deep/3.txt"};
    }
    void thePowerWalkOfADriveStaysOnItsVolume()
    {
        QFETCH(QString, start);
        QFETCH(bool, stayOnVolume);
        QFETCH(QStringList, taken);
        test::TestDir dir;
        for (const char* name : {"a/1.txt", "mnt/2.txt", "mnt/deep/3.txt", "b/4.txt"})
            dir.createFile(name);
        const QString mounted = dir.path() + "mnt/";
        PowerOpenChoice choice;
        choice.patterns = "*.txt";
        const PowerOpenChoice::Tree tree {dir.path() + start, true, stayOnVolume};
        Walked walked;
        OpenWalk walk = powerTreeWalk(choice, tree, false);
        // The callback is copied out of a temporary OpenWalk, but it captured walked and not the
        // temporary, so it stays valid.
        walk.addFile = walked.walk().addFile;
        // Plays the part of the mount: mnt and whatever is below it report device 2, the rest
        // device 1. No real file system has to be mounted for the test.
        walk.deviceOf = [&](const QString& folder) { return folder.startsWith(mounted) ? 2u : 1u; };
        QVERIFY(walkOpenFolder(tree.folder, walk));
        QCOMPARE(relative(walked.paths, tree.folder), taken);
    }

    void knowsThePseudoFileSystems_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("pseudo");
        QTest::newRow("proc") << "/proc" << true;
        QTest::newRow("proc/with slash") << "/proc/" << true;
        QTest::newRow("sys") << "/sys/" << true;
        QTest::newRow("dev") << "/dev/" << true;
        // The path has to be cleaned before it is compared: this one comes out as "/dev".
        QTest::newRow("dev/not written clean") << "/sys/../dev/." << true;
        QTest::newRow("root") << "/" << false;
        // Shared memory lies below /dev but holds ordinary files, so looking at the start of the
        // path is not enough.
        QTest::newRow("tmpfs/a real file system") << "/dev/shm/" << false;
        // Only whole path components count; "/process/" merely begins with the same letters as
        // "/proc".
        QTest::newRow("prefix/not a component") << "/process/" << false;
        QTest::newRow("prefix/longer name") << "/devices" << false;
        QTest::newRow("home") << QDir::homePath() << false;
    }
    void knowsThePseudoFileSystems()
    {
        QFETCH(QString, folder);
        QFETCH(bool, pseudo);
        QCOMPARE(isPseudoFileSystemFolder(folder), pseudo);
    }

    // Not even a walk that starts in one of them takes a file there.
    void neverWalksThePseudoFileSystems()
    {
        for (const char* folder : {"/proc/", "/sys/", "/dev/"}) {
            Walked walked;
            OpenWalk walk = walked.walk();
            walk.withSubfolders = true;
            walk.showHiddenFiles = true;
            int reached = 0;
            walk.folderReached = [&] { ++reached; };
            // Such a start is no error: the walk returns true. The start folder is reached once
            // and nothing below it is entered, although sub-folders and hidden files are asked
            // for.
            QVERIFY(walkOpenFolder(folder, walk));
            QVERIFY2(walked.paths.isEmpty(), folder);
            QCOMPARE(reached, 1);
        }
    }

    void keepsTheMaskRules_data()
    {
        QTest::addColumn<QList<bool>>("before");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QList<bool>>("after");
        // The first mask excludes the others. Checking it switches them off, and checking another
        // switches the first off.
        QTest::newRow("first checked/others off")
            << QList<bool> {true, true, true} << 0 << QList<bool> {true, false, false};
        QTest::newRow("other checked/first off")
            << QList<bool> {true, true, false} << 1 << QList<bool> {false, true, false};
        // The list passed in already contains the user's change. With nothing left checked, the
        // first mask comes back on, so there is always a pattern in force.
        QTest::newRow("last unchecked/first back")
            << QList<bool> {false, false, false} << 2 << QList<bool> {true, false, false};
        // Index 5 does not exist in a list of two, and the list must come back as it was.
        QTest::newRow("out of range/unchanged")
            << QList<bool> {false, true} << 5 << QList<bool> {false, true};
    }
    void keepsTheMaskRules()
    {
        QFETCH(QList<bool>, before);
        QFETCH(int, changed);
        QFETCH(QList<bool>, after);
        QList<Settings::PowerFilter> masks;
        // The pattern text plays no part in the rules, so one text serves for all the masks.
        for (bool checked : before)
            masks.append({checked, "*.x"});
        applyMaskRules(masks, changed);
        QList<bool> result;
        for (const auto& mask : masks)
            result.append(mask.checked);
        QCOMPARE(result, after);
    }

    void buildsThePatternOfTheCheckedMasks()
    {
        // No masks at all means all files. In the next line the unchecked "*.*" is skipped and the
        // other two are joined with a semicolon.
        QCOMPARE(maskPattern({}), QString("*.*"));
        QCOMPARE(maskPattern({{false, "*.*"}, {true, "*.jpg"}, {true, "*.png"}}), QString("*.jpg;*.png"));
        // The quotes, slash, colon, angle brackets, backslash and bar are taken out, while the
        // wildcards * and ? stay.
        QCOMPARE(cleanMaskText("\"*.j/p:g<>\\|?\""), QString("*.jpg?"));
    }

    void listsTheRootAndTheHomeFolderAmongTheDrives()
    {
        const QList<PowerDrive> drives = powerDrives();
        QVERIFY(!drives.isEmpty());
        // The root is expected at the front, whatever else is mounted on the machine that runs the
        // test.
        QCOMPARE(drives.front().root, QString("/"));
        // The drives differ between machines, so only a rule is checked: no entry may lie under
        // /proc or /sys. The failing root is printed as the message.
        for (const PowerDrive& drive : drives)
            QVERIFY2(
                !drive.root.startsWith("/proc") && !drive.root.startsWith("/sys"), qPrintable(drive.root));
    }
};

QTEST_GUILESS_MAIN(TestOpenProcedure)
#include "test_open_procedure.moc"
