// Measures the duplicate search over a tree it makes: KALVO_BENCH_FILES files (20,000) of
// 1 KiB up to KALVO_BENCH_MAX_KIB (256), among them 2,000 pairs of identical files and
// 5,000 files of one size that differ only in their last block. Beside it, `fdupes -r` and
// `jdupes -r` (Debian packages fdupes and jdupes) over the same tree, the three run in turn
// with the page cache warm for all; each time is the best of at least five runs. The groups
// each tool found must be Kalvo's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_support.h"
#include "tools/duplicate_search.h"

using namespace kalvo;
using Group = std::set<QString>;
using GroupSet = std::set<Group>;

namespace {

// The fallback stands in for an unset or empty variable only; a variable set to 0 stays 0.
int setting(const char* name, int fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : value.toInt();
}

// Takes one generator call per byte and keeps its low eight bits. The array may start
// uninitialized because the loop overwrites each byte.
QByteArray randomBytes(std::mt19937_64& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(random());
    return bytes;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Fills the tree in three stages that share the counter made, each stopping once files is reached.
// With 20,000 files, numbers 0 to 3,999 are the pairs, 4,000 to 8,999 the files of one size, and
// the remaining 11,000 have random content and sizes. The fixed seed repeats the same tree for the
// same settings.
bool makeTree(const QString& root, int files, int maxKib)
{
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> size(1024, maxKib * 1024);
    int made = 0;
    // Spreads the files over 50 folders by number: file 123 becomes d23/f123.bin. The two files of
    // a pair have consecutive numbers, so they lie in different folders and are found only by a
    // recursive search.
    auto path = [&root](int n) {
        const QString folder = root + QStringLiteral("/d%1").arg(n % 50);
        QDir().mkpath(folder);
        return folder + QStringLiteral("/f%1.bin").arg(n);
    };
    // Testing made + 2 keeps a pair from being cut in half when files is small or odd.
    for (int pair = 0; pair < 2000 && made + 2 <= files; ++pair) {
        const QByteArray bytes = randomBytes(random, size(random));
        if (!write(path(made++), bytes) || !write(path(made++), bytes))
            return false;
    }
    const int sharedSize = std::min(64 * 1024, maxKib * 1024);
    const QByteArray shared = randomBytes(random, sharedSize);
    for (int i = 0; i < 5000 && made < files; ++i) {
        QByteArray bytes = shared;
        // For i = 42 the tail is "00000042". It replaces as many bytes as it has, so the size
        // stays equal and only the last eight bytes tell these files apart; comparing sizes or the
        // first blocks cannot separate them.
        const QByteArray tail = QByteArray::number(i).rightJustified(8, '0');
        bytes.replace(bytes.size() - tail.size(), tail.size(), tail);
        if (!write(path(made++), bytes))
            return false;
    }
    while (made < files)
        if (!write(path(made++), randomBytes(random, size(random))))
            return false;
    return true;
}

// Walking the folders is part of the measured work, as the other tools also have to find the files
// themselves. Files for which listedCandidate returns nothing are left out. Turning the lists into
// sets makes the later comparison independent of the order of groups and of paths.
GroupSet kalvoGroups(const QString& root)
{
    std::vector<DuplicateCandidate> candidates;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (auto candidate = listedCandidate(it.next()))
            candidates.push_back(*candidate);
    GroupSet groups;
    for (const QStringList& group : findDuplicateGroups(std::move(candidates)).groups)
        groups.insert(Group(group.begin(), group.end()));
    return groups;
}

// Parses output with one path per line and an empty line after each group. The paths are compared
// as text with Kalvo's, so both searches must be given the same root string.
GroupSet toolGroups(const char* tool, const QString& root)
{
    QProcess process;
    process.start(QString::fromLatin1(tool), {QStringLiteral("-r"), QStringLiteral("-q"), root});
    process.waitForFinished(-1);
    GroupSet groups;
    Group group;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) {
            // Splitting at line ends can give several empty pieces in a row; without this test an
            // empty group would enter the set and spoil the comparison.
            if (!group.empty())
                groups.insert(group);
            group.clear();
        } else {
            group.insert(QString::fromLocal8Bit(line));
        }
    }
    // Keeps the last group when no empty line follows it.
    if (!group.empty())
        groups.insert(group);
    return groups;
}

} // namespace

int main()
{
    using namespace bench;
    const int files = setting("KALVO_BENCH_FILES", 20000);
    const int maxKib = setting("KALVO_BENCH_MAX_KIB", 256);
    QTemporaryDir dir;
    if (!dir.isValid() || !makeTree(dir.path(), files, maxKib)) {
        std::fprintf(stderr, "cannot make the tree\n");
        return 1;
    }
    GroupSet kalvo;
    GroupSet fdupes;
    GroupSet jdupes;
    const QString root = dir.path();
    // Kalvo's groups are the reference for both tools, so its own check asks only that some were
    // found. With fewer than two files no pair is made and that check fails.
    const auto outcomes = compareAndPrint(
        QStringLiteral("duplicates among %1 files of 1 KiB to %2 KiB").arg(files).arg(maxKib),
        {{"Kalvo", [&] { kalvo = kalvoGroups(root); }, {}, [&] { return !kalvo.empty(); }},
            {"fdupes -r", [&] { fdupes = toolGroups("fdupes", root); }, {}, [&] { return fdupes == kalvo; },
                missingProgram(QStringLiteral("fdupes"), "fdupes")},
            {"jdupes -r", [&] { jdupes = toolGroups("jdupes", root); }, {}, [&] { return jdupes == kalvo; },
                missingProgram(QStringLiteral("jdupes"), "jdupes")}});
    std::printf(
        "groups found: Kalvo %zu, fdupes %zu, jdupes %zu\n", kalvo.size(), fdupes.size(), jdupes.size());
    // Exit code 2 marks outcomes that did not pass, apart from 1 for a tree that could not be
    // made.
    return allOk(outcomes) ? 0 : 2;
}
