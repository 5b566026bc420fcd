/*
 * Checks how findDuplicateGroups sorts files into groups of equal content, and how filesIdentical
 * compares two of them. A test writes real files into its own temporary folder, passes their paths
 * and sizes as candidates, and compares the returned groups, cut down to bare names, with an exact
 * expected list. Some tests change the files between listing and searching, or from within the
 * search's progress callback, so that the recorded sizes no longer hold. Order counts in these
 * comparisons, both of the groups and of the paths inside them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>

#include "../support/TestDir.h"
#include "tools/duplicate_search.h"

using namespace kalvo;
using kalvo::test::TestDir;

namespace {

using Files = QList<QPair<QString, QByteArray>>;
using Groups = QList<QStringList>;

// Gives 8192 bytes, of which the first 4096 are the same for any tail. Files made with 'A' and 'B'
// thus agree in size and first block, and only reading further tells them apart.
QByteArray blockThen(char tail)
{
    return QByteArray(4096, '\0') + QByteArray(4096, tail);
}

// The size is taken from the bytes given here, not read back from the disk, so a test that later
// alters a file leaves its candidate stale on purpose.
std::vector<DuplicateCandidate> candidatesOf(const TestDir& dir, const Files& files)
{
    std::vector<DuplicateCandidate> candidates;
    for (const auto& [name, bytes] : files)
        candidates.push_back({dir.createFile(name, bytes), bytes.size()});
    return candidates;
}

// Relies on path() ending in "/": cutting that many characters off "<folder>/a" leaves "a". The
// order is kept as the search returned it.
Groups namesOf(const TestDir& dir, const std::vector<QStringList>& groups)
{
    Groups names;
    for (const QStringList& group : groups) {
        QStringList row;
        for (const QString& path : group)
            row.push_back(path.mid(dir.path().size()));
        names.push_back(row);
    }
    return names;
}

} // namespace

// QTest runs the private slots as tests; a slot ending in "_data" fills the table for its
// namesake, which then runs once per row.
class TestDuplicateSearch final : public QObject {
    Q_OBJECT

private slots:
    void groupsIdenticalFilesInTheReferenceOrder_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<Groups>("expected");
        // Listed as a, c, b but expected as c, b, a: the order comes from the paths, not from the
        // list.
        QTest::newRow("empty files form one group")
            << Files {{"a", ""}, {"c", ""}, {"b", ""}} << Groups {{"c", "b", "a"}};
        // Between groups of equal size, the one whose leading path sorts last comes first, so "d"
        // precedes "c".
        QTest::newRow("two pairs of one size") << Files {{"a", "1111"}, {"b", "2222"}, {"c", "1111"},
            {"d", "2222"}} << Groups {{"d", "b"}, {"c", "a"}};
        QTest::newRow("three identical, last path first")
            << Files {{"y", "xyz"}, {"z", "xyz"}, {"x", "xyz"}} << Groups {{"z", "y", "x"}};
        QTest::newRow("equal size, other content") << Files {{"a", "ab"}, {"b", "cd"}} << Groups {};
        QTest::newRow("no two of one size") << Files {{"a", "a"}, {"b", "ab"}} << Groups {};
        QTest::newRow("larger files first") << Files {{"s1", "ss"}, {"s2", "ss"}, {"l1", "long"},
            {"l2", "long"}} << Groups {{"l2", "l1"}, {"s2", "s1"}};
        // By character code "a" would sort after "C" and lead the group; without case it comes
        // last.
        QTest::newRow("paths sort without regard to case")
            << Files {{"B", "q"}, {"a", "q"}, {"C", "q"}} << Groups {{"C", "B", "a"}};
        QTest::newRow("same first block, two of three alike") << Files {{"p", blockThen('A')},
            {"q", blockThen('A')}, {"r", blockThen('B')}} << Groups {{"q", "p"}};
        QTest::newRow("two large files differing in the last block")
            << Files {{"p", blockThen('A')}, {"q", blockThen('B')}} << Groups {};
        // "e" shares size and first block with the others but matches none, and a file alone forms
        // no group.
        QTest::newRow("one size, two groups beyond the first block") << Files {{"a", blockThen('A')},
            {"b", blockThen('B')}, {"c", blockThen('A')}, {"d", blockThen('B')}, {"e", blockThen('C')}}
                                                                     << Groups {{"d", "b"}, {"c", "a"}};
    }

    void groupsIdenticalFilesInTheReferenceOrder()
    {
        QFETCH(Files, files);
        QFETCH(Groups, expected);
        TestDir dir;
        const DuplicateSearchResult result = findDuplicateGroups(candidatesOf(dir, files));
        QVERIFY(!result.stopped);
        QCOMPARE(namesOf(dir, result.groups), expected);
    }

    void leavesOutFilesThatAreGoneOrChanged()
    {
        TestDir dir;
        auto candidates = candidatesOf(dir,
            {{"gone", "same"}, {"kept1", "same"}, {"kept2", "same"}, {"grown", "same"},
                {"big1", blockThen('A')}, {"big2", blockThen('A')}, {"big3", blockThen('A')}});
        QVERIFY(QFile::remove(dir.filePath("gone")));
        // The file now holds 14 bytes while its candidate still says 4, so it must not join the
        // "same" group although it begins alike.
        dir.createFile("grown", "same, and more");
        QVERIFY(QFile::remove(dir.filePath("big3")));
        const DuplicateSearchResult result = findDuplicateGroups(candidates);
        QCOMPARE(namesOf(dir, result.groups), (Groups {{"big2", "big1"}, {"kept2", "kept1"}}));
    }

    void aFifoInAFilesPlaceNeitherBlocksNorJoins()
    {
        TestDir dir;
        auto candidates = candidatesOf(dir, {{"a", "data"}, {"b", "data"}});
        QVERIFY(QFile::remove(dir.filePath("b")));
        // Opening a FIFO to read normally waits for a writer, and none ever comes here, so a
        // search that did so would hang. The old file has to go first, as mkfifo fails on an
        // existing name.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("b")).constData(), 0600), 0);
        QVERIFY(findDuplicateGroups(candidates).groups.empty());
    }

    void aReferenceThatBreaksMidwayLetsTheOthersGroup()
    {
        TestDir dir;
        auto candidates
            = candidatesOf(dir, {{"p", blockThen('A')}, {"q", blockThen('A')}, {"r", blockThen('A')}});
        // Three first blocks and three hashes ask six times; "q" joins "r" at the seventh
        // question, and the eighth comes before "r" is compared with "p".
        int asked = 0;
        const DuplicateSearchResult result = findDuplicateGroups(candidates, [&] {
            // Cuts the reference "r" to less than one block after "q" has matched it. "q" must
            // then be freed to pair with "p" instead of being lost along with "r".
            if (++asked == 8)
                QFile(dir.filePath("r")).resize(100);
            return true;
        });
        // Makes sure the search got as far as the cut; the count depends on how often it asks.
        QVERIFY(asked >= 8);
        QCOMPARE(namesOf(dir, result.groups), (Groups {{"q", "p"}}));
    }

    void stopsWhenAskedAndSaysSo()
    {
        TestDir dir;
        int asked = 0;
        const DuplicateSearchResult result = findDuplicateGroups(
            candidatesOf(dir, {{"a", blockThen('A')}, {"b", blockThen('A')}, {"c", "x"}, {"d", "x"}}),
            [&asked] { return ++asked < 2; });
        QVERIFY(result.stopped);
        QCOMPARE(asked, 2);
        QVERIFY(result.groups.empty());
    }

    // Rows are given in list order; "name>target" lists a hard link, "name~target" a symbolic
    // link, any other name a file of content "same", "copy" a file of equal bytes.
    void pathsToOneFileAreOneFile_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<Groups>("expected");
        QTest::newRow("hard link") << QStringList {"a", "b>a"} << Groups {};
        QTest::newRow("symbolic link before its target") << QStringList {"s~a", "a"} << Groups {};
        // "b" and "a" are one file, and "b" is listed first, so it stands for both; keeping "a"
        // would give c, a.
        QTest::newRow("hard link beside a copy, the first row stays")
            << QStringList {"b>a", "a", "c"} << Groups {{"c", "b"}};
        QTest::newRow("symbolic link beside a copy, the first row stays")
            << QStringList {"a", "s~a", "c"} << Groups {{"c", "a"}};
    }

    void pathsToOneFileAreOneFile()
    {
        QFETCH(QStringList, listed);
        QFETCH(Groups, expected);
        TestDir dir;
        // Made before the loop, since a row such as "b>a" can come ahead of "a" and link() needs
        // an existing target.
        dir.createFile("a", "same");
        std::vector<DuplicateCandidate> candidates;
        for (const QString& row : listed) {
            // Names are one letter long: "b>a" splits into name "b" and target "a". For a plain
            // row the target goes unused.
            const QString name = row.left(1);
            const QByteArray path = QFile::encodeName(dir.filePath(name));
            const QByteArray target = QFile::encodeName(dir.filePath(row.mid(2)));
            if (row.contains(u'>'))
                QCOMPARE(::link(target.constData(), path.constData()), 0);
            else if (row.contains(u'~'))
                QCOMPARE(::symlink(target.constData(), path.constData()), 0);
            else if (name != u"a")
                dir.createFile(name, "same");
            const auto candidate = listedCandidate(dir.filePath(name));
            QVERIFY(candidate);
            candidates.push_back(*candidate);
        }
        const DuplicateSearchResult result = findDuplicateGroups(candidates);
        QCOMPARE(namesOf(dir, result.groups), expected);
        QCOMPARE(dir.read("a"), QByteArray("same"));
    }

    // A file of 10^12 bytes made of its first block, a hole and a last byte: the search reads
    // the data, not the terabyte of the hole.
    void sparseFilesAreComparedByTheirData_data()
    {
        QTest::addColumn<char>("otherLast");
        QTest::addColumn<Groups>("expected");
        QTest::newRow("last byte differs") << 'y' << Groups {};
        QTest::newRow("equal") << 'x' << Groups {{"q", "p"}};
    }

    void sparseFilesAreComparedByTheirData()
    {
        QFETCH(char, otherLast);
        QFETCH(Groups, expected);
        constexpr std::int64_t Size = 1'000'000'000'000;
        TestDir dir;
        std::vector<DuplicateCandidate> candidates;
        for (const auto& [name, last] : {std::pair {"p", 'x'}, std::pair {"q", otherLast}}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'A'));
            // Growing the file by resize writes no data, which leaves the hole; the flush hands
            // the last byte to the system before the descriptor is used directly.
            if (!file.resize(Size) || !file.seek(Size - 1) || file.write(&last, 1) != 1 || !file.flush())
                QSKIP("The file system refuses a sparse file of a terabyte");
            const int fd = file.handle();
            // Without support for holes, the first one is reported at the end of the file, which
            // is Size.
            if (::lseek(fd, 0, SEEK_HOLE) >= Size)
                QSKIP("The file system keeps no holes");
            candidates.push_back({file.fileName(), Size});
        }
        const DuplicateSearchResult result = findDuplicateGroups(candidates);
        QVERIFY(!result.stopped);
        QCOMPARE(namesOf(dir, result.groups), expected);
        // The direct comparison of the two files must agree with the grouping.
        const auto identity = otherLast == 'x' ? Identity::Same : Identity::Different;
        QCOMPARE(int(filesIdentical(dir.filePath("p"), dir.filePath("q"))), int(identity));
    }

    void comparesTwoFilesByLengthAndBytes_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("expected");
        QTest::newRow("both empty") << QByteArray() << QByteArray() << int(Identity::Same);
        QTest::newRow("same bytes over blocks") << blockThen('x') << blockThen('x') << int(Identity::Same);
        QTest::newRow("other last byte") << blockThen('x') << blockThen('y') << int(Identity::Different);
        // "abc" is the start of "abcd", so only the length tells them apart.
        QTest::newRow("other length") << QByteArray("abc") << QByteArray("abcd") << int(Identity::Different);
    }

    void comparesTwoFilesByLengthAndBytes()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, expected);
        TestDir dir;
        QCOMPARE(int(filesIdentical(dir.createFile("1", first), dir.createFile("2", second))), expected);
        // A missing file must be told apart from a differing one, even when the other file is
        // empty.
        QCOMPARE(int(filesIdentical(dir.filePath("1"), dir.filePath("missing"))), int(Identity::Unreadable));
    }
};

// Runs without a GUI application, as nothing here needs a display. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDuplicateSearch)
#include "test_duplicate_search.moc"
