// A save killed before each of its steps in turn, and then one thing a user may do with the
// song or its folder: leave them, remove or move the song, copy it with or without its
// attributes, copy, move or restore the whole folder, rename the folder, put the original back
// at the song's name, add files that take the song's freed inode number, or take the disk out
// and put it back. On an ext4 disk, on one without birth times and on an exFAT stick through
// FUSE. No hidden entry ever lies beside the song; every save the user makes next says that it
// saved, and leaves its file whole; no file the user did not save changes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "media/clsMP3Infos.h"
#include "support/CaseWorkers.h"
#include "support/ImageDisk.h"
#include "support/OtherFileSystem.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// One small song is all a kill needs, and keeps the many cases quick.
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
    CopyWithoutAttributesToOtherDisk,
    CopyFolder,
    CopyFolderToOtherDisk,
    MoveFolderToOtherDisk,
    RestoreFolder,
    RenameFolder,
    PutOriginalBack,
    NewFileTakesTheNumber,
    Remount,
};

// Whose save comes first: the song's where it is now, or the other song's of its old folder.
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
    {"copy without attributes to another disk, the song removed", Change::CopyWithoutAttributesToOtherDisk,
        FirstSave::Song},
    {"copy the folder", Change::CopyFolder, FirstSave::Song},
    {"copy the folder to another disk", Change::CopyFolderToOtherDisk, FirstSave::Song},
    {"move the folder to another disk", Change::MoveFolderToOtherDisk, FirstSave::Song},
    {"restore the folder", Change::RestoreFolder, FirstSave::Song},
    {"rename the folder", Change::RenameFolder, FirstSave::Song},
    {"put the original back, the song moved away", Change::PutOriginalBack, FirstSave::Folder},
    {"new files take the number of the song moved away", Change::NewFileTakesTheNumber, FirstSave::Folder},
    {"take the disk out and put it back, the song moved", Change::Remount, FirstSave::Folder},
};

bool needsOtherDisk(Change change)
{
    return change == Change::MoveToOtherDisk || change == Change::CopyWithoutAttributesToOtherDisk
        || change == Change::CopyFolderToOtherDisk || change == Change::MoveFolderToOtherDisk
        || change == Change::NewFileTakesTheNumber;
}

// The disks the songs lie on.
enum class DiskKind { Ext4, Ext4WithoutBirthTimes, ExFat };

struct Disk final {
    const char* name;
    DiskKind kind;
};

constexpr Disk Disks[] = {
    {"ext4", DiskKind::Ext4},
    {"ext4 without birth times", DiskKind::Ext4WithoutBirthTimes},
    {"exFAT through FUSE", DiskKind::ExFat},
};

// A user's change that a disk of this kind cannot take: exFAT keeps no hard links, and only a
// stick is taken out and put back.
bool fitsDisk(Change change, DiskKind kind)
{
    if (change == Change::RemoveOneOfTwoNames)
        return kind != DiskKind::ExFat;
    if (change == Change::Remount)
        return kind == DiskKind::ExFat;
    return true;
}

// The disks a process has mounted, each once, for the cases it runs one after another; the
// test's own folder for ext4.
class MountedDisks final {
public:
    // A folder of the process's own on the disk, with a trailing "/"; empty where this machine
    // cannot mount one of its kind.
    QString folderOn(DiskKind kind)
    {
        QString root = m_plain.path();
        if (kind != DiskKind::Ext4) {
            auto& disk = m_images[kind];
            if (!disk)
                disk = std::make_unique<ImageDisk>(kind == DiskKind::ExFat
                        ? ImageDisk::Kind::ExFat
                        : ImageDisk::Kind::Ext4WithoutBirthTimes);
            if (!disk->isValid())
                return {};
            root = disk->root();
        }
        const QString folder = root + QStringLiteral("/case %1/").arg(++m_cases);
        return QDir().mkpath(folder) ? folder : QString();
    }
    bool remount(DiskKind kind) { return m_images[kind] && m_images[kind]->remount(); }

private:
    QTemporaryDir m_plain;
    std::map<DiskKind, std::unique_ptr<ImageDisk>> m_images;
    int m_cases = 0;
};

MountedDisks& mountedDisks()
{
    static MountedDisks disks;
    return disks;
}

// One case of the table: the save killed before its step `step`, then the user's change.
struct Case final {
    int step = 0;
    int change = 0;
    int disk = 0;

    QString key() const { return QStringLiteral("%1 %2 %3").arg(step).arg(change).arg(disk); }
    static Case fromKey(const QString& key)
    {
        const QStringList parts = key.split(u' ');
        return {parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt()};
    }
};

// The songs' folder, a folder beside it for the user's moves and copies, and a folder on
// another file system where the change needs one.
struct Scene final {
    explicit Scene(const QString& folder)
        : root(folder)
    { }

    QString root;
    QString songs = root + QStringLiteral("songs/");
    QString away = root + QStringLiteral("away/");
    QString backup = root + QStringLiteral("backup.mp3");
    std::optional<OtherFileSystem> disk;

    bool make(bool twoNames)
    {
        return !root.isEmpty() && QDir().mkpath(songs) && QDir().mkpath(away)
            && createSongs(songs, Songs, SmallAudio) && QFile::copy(songs + songName(0), backup)
            && (!twoNames || hardLink(songs + songName(0), away + songName(0)));
    }
};

// The calls of a save that nothing kills, a "w" for each that writes the song, on a disk of
// that kind; empty where the save failed or the disk cannot be had.
QByteArray uncutSteps(DiskKind kind)
{
    Scene scene(mountedDisks().folderOn(kind));
    if (!scene.make(false))
        return {};
    const QByteArray steps = stepsOfAnUncutSave(scene.songs);
    return songFault(scene.songs, 0, SmallAudio).isEmpty() ? steps : QByteArray();
}

// Where the user's change left things: the song (empty once it has no name), its old folder
// (empty once it is gone), the copies of the song and of the other song, the files the user
// made that no save may change, and every folder the user or a save touched.
struct Aftermath final {
    QString song;
    QString folder;
    QStringList copies;
    QStringList otherCopies;
    QHash<QString, QByteArray> untouched;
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

// Puts the folder back from a copy of it.
bool restoreFolder(const Scene& scene)
{
    const QString aside = scene.away + QStringLiteral("songs");
    const QString cp = QStringLiteral("cp");
    const QString archive = QStringLiteral("-a");
    return runTool(cp, {archive, scene.songs.chopped(1), scene.away}) && QDir(scene.songs).removeRecursively()
        && runTool(cp, {archive, aside, scene.root}) && QDir(aside).removeRecursively();
}

// Moves the songs' folder to `to`, a folder path with a trailing "/".
bool moveFolder(const Scene& scene, const QString& to, Aftermath& after)
{
    after = {to + songName(0), to, {}, {}, {}, {to}};
    return runTool(QStringLiteral("mv"), {scene.songs.chopped(1), to.chopped(1)});
}

// Files made in the song's folder after the song left it, until one gets the song's old inode
// number (as ext4 hands a freed number to the next new file) or twenty are made.
bool makeNewFiles(const Scene& scene, ino_t freed, Aftermath& after)
{
    for (int i = 0; i < 20; ++i) {
        const QString path = scene.songs + QStringLiteral("new %1.mp3").arg(i);
        const QByteArray bytes = musicOf(50 + i, SmallAudio + 128);
        if (!writeFile(path, bytes))
            return false;
        after.untouched.insert(path, bytes);
        if (inodeOf(path) == freed)
            break;
    }
    return true;
}

// Does what the user does, with the tools a user would; false when one failed.
bool applyChange(Scene& scene, Change change, DiskKind kind, Aftermath& after)
{
    const QString song = scene.songs + songName(0);
    const QString disk = scene.disk ? scene.disk->folder() + u'/' : QString();
    const QString mv = QStringLiteral("mv");
    const QString cp = QStringLiteral("cp");
    const QString archive = QStringLiteral("-a");
    after = {song, scene.songs, {}, {}, {}, {scene.songs}};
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
    case Change::CopyWithoutAttributesToOtherDisk:
        after.song = disk + songName(0);
        after.folders.append(disk);
        return runTool(cp, {song, after.song}) && QFile::remove(song);
    case Change::CopyFolder:
        return copyFolder(scene, cp, {archive}, scene.away, after);
    case Change::CopyFolderToOtherDisk:
        return copyFolder(scene, QStringLiteral("rsync"), {QStringLiteral("-aH")}, disk, after);
    case Change::MoveFolderToOtherDisk:
        return moveFolder(scene, disk + QStringLiteral("songs/"), after);
    case Change::RestoreFolder:
        return restoreFolder(scene);
    case Change::RenameFolder:
        return moveFolder(scene, scene.root + QStringLiteral("renamed/"), after);
    case Change::PutOriginalBack:
        after.copies = QStringList {song};
        return moveTo(scene.away, songName(0)) && QFile::copy(scene.backup, song);
    case Change::NewFileTakesTheNumber: {
        const ino_t freed = inodeOf(song);
        return moveTo(disk, songName(0)) && makeNewFiles(scene, freed, after);
    }
    case Change::Remount: {
        const ino_t freed = inodeOf(song);
        return moveTo(scene.away, songName(0)) && mountedDisks().remount(kind)
            && makeNewFiles(scene, freed, after);
    }
    }
    return false;
}

// One save the user makes next: the file, and the song it was made as.
struct NextSave final {
    QString path;
    int song = 0;
};

// The song where it is now, the other song of its old folder (in the order the row says), the
// copies, and the song once more.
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
    for (const QString& copy : after.otherCopies)
        saves.append({copy, 1});
    if (!after.song.isEmpty())
        saves.append({after.song, 0});
    return saves;
}

// Makes the saves the user makes next, and checks each file right after it was saved.
void saveNext(const Aftermath& after, FirstSave first, QStringList& faults)
{
    int round = 2;
    for (const NextSave& save : nextSaves(after, first)) {
        const auto saved = writeRound(save.path, round++);
        if (!saved)
            faults.append(save.path + QStringLiteral(": its save failed: ") + saved.error().message);
        else if (const QString fault = songFaultAt(save.path, save.song, SmallAudio); !fault.isEmpty())
            faults.append(QStringLiteral("a save said that it saved, but ") + fault);
    }
}

// No hidden entry lies in any folder the user or a save touched.
void expectNothingBeside(const Aftermath& after, const QString& when, QStringList& faults)
{
    for (const QString& folder : after.folders) {
        const QStringList left = hiddenEntries(folder);
        if (!left.isEmpty())
            faults.append(when + u' ' + folder + QStringLiteral(" holds ") + left.join(QStringLiteral(", ")));
    }
}

// Runs one case in a worker: the kill, the user's change, the saves after it and the checks.
CaseOutcome runCase(const Case& tried)
{
    const UserChange& user = UserChanges[tried.change];
    const DiskKind kind = Disks[tried.disk].kind;
    Scene scene(mountedDisks().folderOn(kind));
    if (needsOtherDisk(user.change) && !scene.disk.emplace(scene.root).isValid())
        return {QStringLiteral("no other file system is at hand"), {}};
    CaseOutcome outcome;
    QStringList& faults = outcome.faults;
    if (!scene.make(user.change == Change::RemoveOneOfTwoNames))
        return {{}, {QStringLiteral("the songs could not be made")}};
    const ChildEnd end
        = forkChild(scene.songs, QStringLiteral("kill-before-step"), {QString::number(tried.step)});
    if (!end.killed())
        return {{}, {QStringLiteral("the save was not killed: ") + QString::fromUtf8(end.said)}};
    Aftermath after;
    after.folders = {scene.songs, scene.away};
    expectNothingBeside(after, QStringLiteral("after the kill"), faults);
    if (!applyChange(scene, user.change, kind, after))
        return {{}, faults << QStringLiteral("the user's change failed")};
    saveNext(after, user.first, faults);
    for (auto file = after.untouched.cbegin(); file != after.untouched.cend(); ++file) {
        if (readFile(file.key()) != file.value())
            faults.append(file.key() + QStringLiteral(" was changed, though nobody saved it"));
    }
    expectNothingBeside(after, QStringLiteral("at the end"), faults);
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
    // Every change after a kill before every step of the save, on every disk; the steps come
    // from a save that nothing kills, on a disk of the same kind.
    void whatAUserDoesAfterAKilledSaveLeavesEverySongWhole_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("disk");
        QStringList keys;
        for (int disk = 0; disk < int(std::size(Disks)); ++disk) {
            const QByteArray steps = uncutSteps(Disks[disk].kind);
            if (steps.isEmpty()) {
                QTest::addRow("%s/not at hand", Disks[disk].name) << 0 << -1 << disk;
                continue;
            }
            QVERIFY2(!steps.contains('.'), steps.constData());
            for (int change = 0; change < int(std::size(UserChanges)); ++change) {
                if (!fitsDisk(UserChanges[change].change, Disks[disk].kind))
                    continue;
                for (int step = 1; step <= steps.size(); ++step) {
                    QTest::addRow("%s/step %d/%s", Disks[disk].name, step, UserChanges[change].name)
                        << step << change << disk;
                    keys.append(Case {step, change, disk}.key());
                }
            }
        }
        m_workers.emplace(keys, workerCount(), QStringList {QString::fromLatin1(WorkerMode)});
    }
    void whatAUserDoesAfterAKilledSaveLeavesEverySongWhole()
    {
        QFETCH(int, step);
        QFETCH(int, change);
        QFETCH(int, disk);
        if (change < 0)
            QSKIP("this machine cannot mount a disk of this kind (it takes root, loop devices, and "
                  "mkfs.ext4 or exfat-fuse)");
        QVERIFY(m_workers.has_value());
        const CaseOutcome outcome = m_workers->outcomeOf(Case {step, change, disk}.key());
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
