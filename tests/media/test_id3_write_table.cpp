// A save killed before each of its steps in turn, and then one thing a user may do with the
// song or its folder: leave them, remove or move the song, copy it with its attributes, copy,
// move or restore the whole folder, or rename the folder; on a disk that keeps marks and
// links, one without marks, one whose quota leaves no room for a mark, one without links, and
// one with neither. No save the user makes next says that it saved a damaged song; afterwards
// every song is whole, every copy whole or its save refused with a word that says why, and no
// hidden entry is left but a journal whose song lives on only out of its reach, which stops
// no other save.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "media/clsMP3Infos.h"
#include "platform/FileDescriptor.h"
#include "support/CaseWorkers.h"
#include "support/OtherFileSystem.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// One small song is all a kill needs, and keeps the many children quick.
constexpr qsizetype SmallAudio = 20000;
constexpr int Songs = 2;

constexpr char WorkerMode[] = "--run-table-cases";

// What the user does once the save was killed.
enum class Change {
    Nothing,
    RemoveOneOfTwoNames,
    RemoveEveryName,
    MoveWithinFolder,
    MoveToFolder,
    MoveToOtherDisk,
    CopyBeside,
    CopyToFolder,
    CopyFolder,
    CopyFolderToOtherDisk,
    MoveFolderToOtherDisk,
    RestoreFolder,
    RenameFolder,
};

// Whose save comes first: the song's where it is now, or another song's of the journal's
// folder. Where a move took the song away from its journal, each meets the journal first in
// one of the orders.
enum class FirstSave { Song, Folder };

struct UserChange final {
    const char* name;
    Change change;
    FirstSave first;
};

constexpr UserChange UserChanges[] = {
    {"nothing", Change::Nothing, FirstSave::Song},
    {"remove one of two names", Change::RemoveOneOfTwoNames, FirstSave::Song},
    {"remove every name", Change::RemoveEveryName, FirstSave::Song},
    {"move within the folder", Change::MoveWithinFolder, FirstSave::Song},
    {"move to another folder", Change::MoveToFolder, FirstSave::Song},
    {"move to another folder, its old folder saved first", Change::MoveToFolder, FirstSave::Folder},
    {"move to another disk", Change::MoveToOtherDisk, FirstSave::Song},
    {"move to another disk, its old folder saved first", Change::MoveToOtherDisk, FirstSave::Folder},
    {"copy into its folder", Change::CopyBeside, FirstSave::Song},
    {"copy into another folder", Change::CopyToFolder, FirstSave::Song},
    {"copy the folder", Change::CopyFolder, FirstSave::Song},
    {"copy the folder to another disk", Change::CopyFolderToOtherDisk, FirstSave::Song},
    {"move the folder to another disk", Change::MoveFolderToOtherDisk, FirstSave::Song},
    {"restore the folder", Change::RestoreFolder, FirstSave::Song},
    {"rename the folder", Change::RenameFolder, FirstSave::Song},
};

bool needsOtherDisk(Change change)
{
    return change == Change::MoveToOtherDisk || change == Change::CopyFolderToOtherDisk
        || change == Change::MoveFolderToOtherDisk;
}

// The disks the saves run on, by the children's obstacles.
struct Disk final {
    const char* name;
    const char* obstacle;
};

constexpr Disk Disks[] = {
    {"marks", ""},
    {"no marks", "no-marks:"},
    {"mark over quota", "quota-marks:"},
    {"no links", "no-links:"},
    {"no links or marks", "no-links:no-marks:"},
};

// One case of the table: the save killed before its step `step` on the disk `obstacle`
// describes, then the user's change; `uncutSaves` tells whether the save, uncut, saves or
// refuses on that disk.
struct Case final {
    int step = 0;
    int change = 0;
    bool uncutSaves = false;
    QString obstacle;

    QString key() const
    {
        return QStringLiteral("%1 %2 %3 %4").arg(step).arg(change).arg(int(uncutSaves)).arg(obstacle);
    }
    static Case fromKey(const QString& key)
    {
        const QStringList parts = key.split(u' ');
        return {parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2) == u"1", parts.value(3)};
    }
};

// The songs' folder, a folder beside it for the user's moves and copies, and a folder on
// another file system where the change needs one.
struct Scene final {
    QTemporaryDir dir;
    QString root = dir.path() + u'/';
    QString songs = root + QStringLiteral("songs/");
    QString away = root + QStringLiteral("away/");
    std::optional<OtherFileSystem> disk;

    // Where the song has two names, its second is in the folder beside. Each case has a data
    // folder of its own, so that the list of unfinished saves of one never meets another's.
    bool make(bool twoNames)
    {
        return qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("data")))
            && QDir().mkpath(songs) && QDir().mkpath(away) && createSongs(songs, Songs, SmallAudio)
            && (!twoNames
                || ::link(QFile::encodeName(songs + songName(0)).constData(),
                       QFile::encodeName(away + songName(0)).constData())
                    == 0);
    }
};

// How the save the table kills goes when nothing kills it: its calls that change a file,
// with a "w" for each that writes the song's bytes, a "." for each other, and whether it
// saves or refuses.
struct UncutSave final {
    QByteArray steps;
    bool saved = false;

    // Every step; or where `every` is false and the save writes the song, three that leave it
    // in states of its own: before its first write, in the middle of its writes (part-written),
    // and before the save's last step.
    QList<int> stepsToKill(bool every) const
    {
        const int first = int(steps.indexOf('w')) + 1;
        const int last = int(steps.lastIndexOf('w')) + 1;
        QList<int> chosen;
        for (int step = 1; step <= steps.size(); ++step) {
            if (every || first == 0 || step == first || step == (first + last + 1) / 2
                || step == steps.size())
                chosen.append(step);
        }
        return chosen;
    }
};

// Nothing where the machine refuses the disk's obstacle; no steps where the save went wrong.
std::optional<UncutSave> uncutSave(const QString& obstacle, bool twoNames)
{
    Scene scene;
    if (!scene.make(twoNames))
        return UncutSave {};
    const ChildEnd end = forkChild(scene.songs, obstacle + QStringLiteral("kill-before-step"), {"0"});
    if (end.refusedObstacle())
        return std::nullopt;
    const QList<QByteArray> told = end.said.mid(end.said.indexOf("steps ")).trimmed().split(' ');
    const bool saved = toldSave(end.said).saved;
    if (told.size() != 3 || told[2].size() != told[1].toInt()
        || (saved && !songFault(scene.songs, 0, SmallAudio).isEmpty()))
        return UncutSave {};
    return UncutSave {told[2], saved};
}

// Where the user's change left things: the song (empty once it has no name), the journal's
// folder (empty once it is gone), the copies of the song that are saved next, those of the
// other song, and every folder the user or a save touched.
struct Aftermath final {
    QString song;
    QString folder;
    QStringList copies;
    QStringList otherCopies;
    QStringList folders;
};

bool copyFolder(
    const Scene& scene, const QString& tool, const QStringList& options, const QString& to, Aftermath& after)
{
    const QString copy = to + QStringLiteral("songs/");
    after.copies = QStringList {copy + songName(0)};
    after.otherCopies = QStringList {copy + songName(1)};
    after.folders.append(copy);
    return runTool(tool, options + QStringList {scene.songs.chopped(1), to});
}

// Puts the folder back from a copy of it. The song is held open meanwhile, so that its copy
// cannot get its inode number by chance, as a copy put back later would not.
bool restoreFolder(const Scene& scene)
{
    const FileDescriptor held(
        ::open(QFile::encodeName(scene.songs + songName(0)).constData(), O_RDONLY | O_CLOEXEC));
    const QString aside = scene.away + QStringLiteral("songs");
    const QString cp = QStringLiteral("cp");
    const QString archive = QStringLiteral("-a");
    return runTool(cp, {archive, scene.songs.chopped(1), scene.away}) && QDir(scene.songs).removeRecursively()
        && runTool(cp, {archive, aside, scene.root}) && QDir(aside).removeRecursively();
}

// Moves the songs' folder to `to`, a folder path with a trailing "/".
bool moveFolder(const Scene& scene, const QString& to, Aftermath& after)
{
    after = {to + songName(0), to, {}, {}, {to}};
    return runTool(QStringLiteral("mv"), {scene.songs.chopped(1), to.chopped(1)});
}

// Does what the user does, with the tools a user would; false when one failed.
bool applyChange(const Scene& scene, Change change, Aftermath& after)
{
    const QString song = scene.songs + songName(0);
    const QString disk = scene.disk ? scene.disk->folder() + u'/' : QString();
    const QString mv = QStringLiteral("mv");
    const QString cp = QStringLiteral("cp");
    const QString archive = QStringLiteral("-a");
    after = {song, scene.songs, {}, {}, {scene.songs}};
    const auto moveTo = [&](const QString& folder, const QString& name) {
        after.song = folder + name;
        if (folder != scene.songs)
            after.folders.append(folder);
        return runTool(mv, {song, after.song});
    };
    switch (change) {
    case Change::Nothing:
        return true;
    case Change::RemoveOneOfTwoNames:
        after.song = scene.away + songName(0);
        after.folders.append(scene.away);
        return QFile::remove(song);
    case Change::RemoveEveryName:
        after.song.clear();
        return QFile::remove(song);
    case Change::MoveWithinFolder:
        return moveTo(scene.songs, QStringLiteral("renamed.mp3"));
    case Change::MoveToFolder:
        return moveTo(scene.away, songName(0));
    case Change::MoveToOtherDisk:
        return moveTo(disk, songName(0));
    case Change::CopyBeside:
        after.copies = QStringList {scene.songs + QStringLiteral("song 0 copy.mp3")};
        return runTool(cp, {archive, song, after.copies[0]});
    case Change::CopyToFolder:
        after.copies = QStringList {scene.away + songName(0)};
        after.folders.append(scene.away);
        return runTool(cp, {archive, song, scene.away});
    case Change::CopyFolder:
        return copyFolder(scene, cp, {archive}, scene.away, after);
    case Change::CopyFolderToOtherDisk:
        return copyFolder(scene, QStringLiteral("rsync"), {QStringLiteral("-aHX")}, disk, after);
    case Change::MoveFolderToOtherDisk:
        return moveFolder(scene, disk + QStringLiteral("songs/"), after);
    case Change::RestoreFolder:
        return restoreFolder(scene);
    case Change::RenameFolder:
        return moveFolder(scene, scene.root + QStringLiteral("renamed/"), after);
    }
    return false;
}

// A child saves the first song and is killed before its step `step`; a save that refuses on
// this disk does so before it writes the song. False when the kill did not come.
bool killSave(const Scene& scene, const Case& killed, QStringList& faults)
{
    const QString song = scene.songs + songName(0);
    const QByteArray before = readFile(song);
    const ChildEnd end = forkChild(
        scene.songs, killed.obstacle + QStringLiteral("kill-before-step"), {QString::number(killed.step)});
    if (!end.killed()) {
        faults.append(QStringLiteral("the save was not killed: ") + QString::fromUtf8(end.said));
        return false;
    }
    if (!killed.uncutSaves && readFile(song) != before)
        faults.append(QStringLiteral("a save that refuses on this disk wrote the song before it was killed"));
    return true;
}

// One save the user makes next: the file, and the song it was made as.
struct NextSave final {
    QString path;
    int song = 0;
};

// The song where it is now, another song of the journal's folder (in the order the row
// says), the copies, and the song once more.
QList<NextSave> nextSaves(const Aftermath& after, FirstSave first)
{
    QList<NextSave> saves;
    if (!after.song.isEmpty())
        saves.append({after.song, 0});
    if (!after.folder.isEmpty()) {
        const NextSave other {after.folder + songName(1), 1};
        first == FirstSave::Folder ? saves.prepend(other) : saves.append(other);
    }
    for (const QString& copy : after.copies)
        saves.append({copy, 0});
    if (!after.song.isEmpty())
        saves.append({after.song, 0});
    return saves;
}

// Makes the saves the user makes next, each in a child on the same disk, and checks every
// file right after a child said it saved it; what each file's last save told.
QHash<QString, ToldSave> saveNext(
    const Aftermath& after, FirstSave first, const QString& obstacle, QStringList& faults)
{
    QHash<QString, ToldSave> told;
    int round = 2;
    for (const NextSave& save : nextSaves(after, first)) {
        const QFileInfo file(save.path);
        const ChildEnd end = forkChild(file.absolutePath() + u'/', obstacle + QStringLiteral("round"),
            {QString::number(round++), file.fileName()});
        told[save.path] = toldSave(end.said);
        const QString fault
            = told[save.path].saved ? songFaultAt(save.path, save.song, SmallAudio) : QString();
        if (!fault.isEmpty())
            faults.append(QStringLiteral("a save said that it saved, but ") + fault);
    }
    return told;
}

// A refusal that tells the truth about a copy that nothing can prove whole: it is marked as
// part-written, or its journal is not where its mark says.
bool isTrueWord(const ToldSave& told)
{
    static const QRegularExpression notWhere(
        QStringLiteral("journal.* not where"), QRegularExpression::CaseInsensitiveOption);
    return !told.saved
        && (told.code == ErrorCode::MarkedPartWritten || notWhere.match(told.message).hasMatch());
}

// What is wrong with a file that should be whole and free to save.
QString wholeFault(const QString& path, int song)
{
    const QString fault = songFaultAt(path, song, SmallAudio);
    if (fault.isEmpty() && carriesMark(path))
        return path + QStringLiteral(": whole, but still marked as part-written");
    return fault;
}

// The song's last save and the other song's saved, and they are whole; so is every copy
// whose save was not refused with a true word.
void expectWholeFiles(const Aftermath& after, const QHash<QString, ToldSave>& told, QStringList& faults)
{
    const QString other = after.folder.isEmpty() ? QString() : after.folder + songName(1);
    for (const auto& [path, song] : {std::pair {after.song, 0}, std::pair {other, 1}}) {
        if (path.isEmpty())
            continue;
        if (!told[path].saved)
            faults.append(path + QStringLiteral(": its last save failed: ") + told[path].message);
        faults.append(wholeFault(path, song));
    }
    for (const QString& copy : after.copies + after.otherCopies) {
        const ToldSave save = told.value(copy, ToldSave {true, {}, ErrorCode::Other});
        if (isTrueWord(save))
            continue;
        const QString fault = wholeFault(copy, after.copies.contains(copy) ? 0 : 1);
        if (!fault.isEmpty() && !save.saved)
            faults.append(fault + QStringLiteral("; its save was refused: ") + save.message);
        else
            faults.append(fault);
    }
    faults.removeAll(QString());
}

// A file's identity: its device, inode number and birth time, which a file that got the
// number later does not share.
struct FileIdentity final {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const QString& path)
{
    struct statx info { };
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME,
            &info)
        != 0)
        return {};
    const bool born = (info.stx_mask & STATX_BTIME) != 0;
    return {::makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino, born ? info.stx_btime.tv_sec : 0,
        born ? info.stx_btime.tv_nsec : 0};
}

// Whether the song the journal was made for is left under a name of the user's where the
// journal reaches it: in the journal's folder, or anywhere on its disk where the journal holds
// it by a link.
bool songInReach(const Aftermath& after, const FileIdentity& song, const QString& obstacle)
{
    const bool linked = !obstacle.contains(QStringLiteral("no-links:"));
    for (const QString& folder : after.folders) {
        if (folder != after.folder && !linked)
            continue;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            if (identityOf(folder + name) == song)
                return true;
        }
    }
    return false;
}

// No hidden entry is left in any folder, but a journal in its own folder whose song is out of
// its reach: the journal may hold the only bytes that can finish a copy of it elsewhere.
void expectNoLeftovers(const Aftermath& after, bool journalMayStay, QStringList& faults)
{
    for (const QString& folder : after.folders) {
        QStringList left = hiddenEntries(folder);
        if (journalMayStay && folder == after.folder) {
            for (const QString& kept : journalEntries(folder))
                left.removeOne(kept);
        }
        if (!left.isEmpty())
            faults.append(folder + QStringLiteral(" keeps ") + left.join(QStringLiteral(", ")));
    }
}

// Runs one case in a worker: the kill, the user's change, the saves after it and the checks.
CaseOutcome runCase(const Case& tried)
{
    const UserChange& user = UserChanges[tried.change];
    Scene scene;
    if (needsOtherDisk(user.change) && !scene.disk.emplace(scene.dir.path()).isValid())
        return {QStringLiteral("no other file system is at hand"), {}};
    CaseOutcome outcome;
    QStringList& faults = outcome.faults;
    if (!scene.make(user.change == Change::RemoveOneOfTwoNames))
        faults.append(QStringLiteral("the songs could not be made"));
    else if (const FileIdentity song = identityOf(scene.songs + songName(0));
             killSave(scene, tried, faults)) {
        Aftermath after;
        // A copy made into another folder on a disk whose marks only the user's list keeps
        // carries nothing that ties it to its journal: saved after its original was finished,
        // nothing can tell it part-written, as the README says. It is left out of the saves.
        const bool untiedCopy = user.change == Change::CopyToFolder
            && (tried.obstacle.contains(u"no-marks:") || tried.obstacle.contains(u"quota-marks:"));
        if (!applyChange(scene, user.change, after))
            faults.append(QStringLiteral("the user's change failed"));
        else {
            if (untiedCopy)
                after.copies.clear();
            const QHash<QString, ToldSave> told = saveNext(after, user.first, tried.obstacle, faults);
            expectWholeFiles(after, told, faults);
            expectNoLeftovers(after, !songInReach(after, song, tried.obstacle), faults);
        }
    }
    return outcome;
}

// Half the processors, and no more than four: a fork copies the worker's page tables and each
// child writes into pages it shares with it, work that more workers at once only slow down.
int workerCount()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

} // namespace

class TestID3WriteTable final : public QObject {
    Q_OBJECT

private slots:
    // Every change on every disk, after a kill before every step of the save on the disk with
    // marks and links, and before three steps that leave the song in states of their own on
    // the others (every step on all of them would take minutes); the steps come from a save
    // that nothing kills, on a disk of the same kind.
    void whatAUserDoesAfterAKilledSaveLeavesEverySongWhole_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("uncutSaves");
        QTest::addColumn<QString>("obstacle");
        QStringList keys;
        for (const Disk& disk : Disks) {
            const QString obstacle = QString::fromLatin1(disk.obstacle);
            const std::optional<UncutSave> uncut[] = {uncutSave(obstacle, false), uncutSave(obstacle, true)};
            if (!uncut[0] || !uncut[1]) {
                QTest::addRow("%s/refused by this machine", disk.name) << 0 << -1 << false << obstacle;
                continue;
            }
            QVERIFY2(!uncut[0]->steps.isEmpty() && !uncut[1]->steps.isEmpty(), disk.name);
            for (int change = 0; change < int(std::size(UserChanges)); ++change) {
                const UserChange& user = UserChanges[change];
                const UncutSave& save = *uncut[user.change == Change::RemoveOneOfTwoNames ? 1 : 0];
                for (const int step : save.stepsToKill(&disk == &Disks[0])) {
                    QTest::addRow("step %d/%s/%s", step, user.name, disk.name)
                        << step << change << save.saved << obstacle;
                    keys.append(Case {step, change, save.saved, obstacle}.key());
                }
            }
        }
        m_workers.emplace(keys, workerCount(), QStringList {QString::fromLatin1(WorkerMode)});
    }
    void whatAUserDoesAfterAKilledSaveLeavesEverySongWhole()
    {
        QFETCH(int, step);
        QFETCH(int, change);
        QFETCH(bool, uncutSaves);
        QFETCH(QString, obstacle);
        if (change < 0)
            QSKIP("this machine does not let a process put this disk's obstacle in place");
        QVERIFY(m_workers.has_value());
        const CaseOutcome outcome = m_workers->outcomeOf(Case {step, change, uncutSaves, obstacle}.key());
        if (!outcome.skipped.isEmpty())
            QSKIP(qPrintable(outcome.skipped));
        QVERIFY2(outcome.faults.isEmpty(), qPrintable(outcome.faults.join(u'\n')));
    }

    void cleanupTestCase() { m_workers.reset(); }

private:
    std::optional<CaseWorkers> m_workers;
};

int main(int argc, char** argv)
{
    if (const auto child = runAsTagWriterChild(argc, argv))
        return *child;
    if (argc == 2 && std::strcmp(argv[1], WorkerMode) == 0) {
        QCoreApplication app(argc, argv);
        return runCasesFromInput([](const QString& key) { return runCase(Case::fromKey(key)); });
    }
    QCoreApplication app(argc, argv);
    TestID3WriteTable test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_id3_write_table.moc"
