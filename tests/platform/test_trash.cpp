/*
 * Checks that deleting files moves them to the right trash with correct information files, and
 * that failures and kills leave no file lost. Batches run in a forked child through trashInChild,
 * which reports each item's place over a pipe and can be killed halfway. Fixture picks the folder
 * and the trash that goes with it, either the home trash or one on another file system. The trash
 * may be shared with others, so tests use names of their own or take out what they put in. The
 * last test calls openVolumeTrash directly on prepared temporary folders and needs no second file
 * system.
 */
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>
#include <QUrl>

#include "platform/detail/trash_folders.h"
#include "platform/file_operations.h"
#include "support/OtherFileSystem.h"
#include "support/ScriptedFileHandler.h"
#include "support/TestDir.h"

using namespace kalvo;
using namespace std::chrono_literals;

namespace {

// Which trash a test row is about: the one in the user's data folder, or the one in the top folder
// of a different file system.
enum class Place { Home, OtherFileSystem };

// How the top folder of a file system is prepared before its trash is looked for.
enum class TopDirSetup {
    Nothing,
    SharedTrash,
    // Open to all users but without the sticky bit, so one user could remove or rename another's
    // folder in it.
    SharedTrashNotSticky,
    SharedTrashLink,
    SharedTrashFile,
    // The shared folder itself is in order; only the user's folder inside it is a symbolic link.
    SharedTrashWithUserLink,
    UserTrashLink,
    UserTrashOfAnotherUser,
    UserTrashFile,
};

} // namespace

// The macro specializes a Qt template and must stand in the global namespace, which is why the
// unnamed one is closed above and opened again below.
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(TopDirSetup)

namespace {

// On Linux, GenericDataLocation follows XDG_DATA_HOME, so this is the trash inside the test's own
// data folder once that variable is redirected.
QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

QString uid()
{
    return QString::number(::getuid());
}

// Creates missing parent folders. A failed open is not reported: the path comes back all the same,
// and the test notices at its next look at the file.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A missing file and an empty one both give an empty array, so tests that use this to prove a file
// exists give it contents.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entries of a folder whose names start with `start`: a trash on /dev/shm is shared.
QStringList entriesStartingWith(const QString& folder, const QString& start)
{
    // System is needed to list broken links too, and Hidden to list names with a leading dot, so
    // that no kind of leftover goes unseen.
    return QDir(folder).entryList({start + u'*'}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

// Makes a folder immutable while it lives, so that nothing can be moved out of it, not even
// by root.
class ImmutableFolder final {
public:
    // The descriptor stays open for the object's life, so the destructor clears the flag through
    // the same descriptor, without looking up the path again.
    explicit ImmutableFolder(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int flags = 0;
        // Setting flags replaces the whole set, so the present ones are read first and the
        // immutable bit is added to them. The chain stops at the first step that fails, and
        // m_active then stays false, for instance without the needed privilege or on a file system
        // without such flags.
        m_active = m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags |= FS_IMMUTABLE_FL, ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~ImmutableFolder()
    {
        int flags = 0;
        // Reads the flags afresh and clears just the one bit. Left set, it would keep the test's
        // temporary folder from being removed.
        if (m_active && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice and lift the flag while the other object still
    // relies on it.
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    bool isActive() const { return m_active; }

private:
    int m_fd = -1;
    bool m_active = false;
};

// What a batch that trashes files did in a child process.
struct ChildRun final {
    // Whether it came to its end by itself in the time allowed.
    bool finished = false;
    // The signal that ended it, if one did.
    int signal = 0;
    // Each item's place in the trash; empty for an item that failed.
    QStringList places;
};

// When the parent kills the child: `delayMicroseconds` after the child said that `after`
// items were finished; never when `after` is negative.
struct KillPoint final {
    int after = -1;
    int delayMicroseconds = 0;
};

// Trashes `paths` in a child process, so that a batch that hangs fails the test in bounded
// time instead of hanging it, and so that a kill can strike the batch halfway: with
// `fileSizeLimit`, the first write of a file beyond that many bytes kills the child; with
// `kill`, the parent does.
ChildRun trashInChild(const QStringList& paths, rlim_t fileSizeLimit = RLIM_INFINITY, KillPoint kill = {})
{
    // Carries bytes from child to parent: a "!" when the kill point is reached, then one line per
    // item once the batch is done.
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (fileSizeLimit != RLIM_INFINITY) {
            // Only the soft limit is lowered; the hard one is read first and passed back
            // unchanged.
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // With the signal ignored, a write past the limit would just fail and the batch would
            // go on. The default action ends the process at that write.
            std::signal(SIGXFSZ, SIG_DFL);
        }
        FileOperationRequest request;
        request.kind = FileOperationKind::Delete;
        request.sources = paths;
        request.sourceNames = SourceNames::Literal;
        test::ScriptedFileHandler handler;
        // Runs inside the batch with the number of finished items. With the default of -1 no count
        // matches, so no mark is sent.
        handler.meddle = [&](int finished) {
            if (finished == kill.after)
                static_cast<void>(::write(channel[1], "!", 1));
        };
        QByteArray places;
        // An item that failed adds an empty line, so that the lines stay in step with the
        // request's items.
        for (const ItemReport& item : runFileOperation(request, handler).items)
            places += QFile::encodeName(item.outcome == ItemOutcome::Done ? item.target : QString()) + '\n';
        // Exit code 0 vouches for a complete report. The child leaves by _exit so that it does not
        // run the exit handlers and static destructors it inherited from the test program.
        const bool written = ::write(channel[1], places.constData(), size_t(places.size())) == places.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    // The parent has closed its own copy of the write end by now. Otherwise read would wait on
    // after the child's death instead of reporting the end.
    QByteArray output;
    // One deadline covers the whole batch: each poll below gets only what remains of the 20
    // seconds.
    const QDeadlineTimer deadline(20s);
    bool late = false;
    bool killed = false;
    for (;;) {
        pollfd ready {channel[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(deadline.remainingTime()));
        // A signal interrupted the wait; the next round goes on with the remaining time.
        if (polled < 0 && errno == EINTR)
            continue;
        char buffer[4096];
        const ssize_t got = polled > 0 ? ::read(channel[0], buffer, sizeof buffer) : 0;
        // Only a poll that timed out counts as late. The end of the pipe also gives zero bytes,
        // but with polled above zero.
        late = polled == 0;
        if (got <= 0)
            break;
        output.append(buffer, got);
        // The mark is the first byte the child can send, as the report follows the batch. The
        // delay then lets the child get into a later item before the kill. The loop goes on
        // afterwards and drains the pipe to its end.
        if (kill.after >= 0 && !killed && output.startsWith('!')) {
            ::usleep(useconds_t(kill.delayMicroseconds));
            ::kill(child, SIGKILL);
            killed = true;
        }
    }
    ::close(channel[0]);
    // A child that hangs must be killed first, or waitpid below would hang as well.
    if (late)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildRun run;
    // A child may reach its end before the kill strikes; it then counts as finished, though
    // `killed` is true.
    run.finished = !late && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Takes off the mark, so that only the report is left.
    if (killed)
        output.remove(0, 1);
    // Drops the last line end, which would otherwise add an empty place. For two items of which
    // the second failed, "/t/a\n\n" becomes "/t/a\n" and splits into "/t/a" and an empty string. A
    // child that died without a report yields a single empty place.
    output.chop(1);
    for (const QByteArray& line : output.split('\n'))
        run.places.append(QFile::decodeName(line));
    return run;
}

// Where a test puts its files, and the trash that should take them.
struct Fixture final {
    test::TestDir home;
    // It is given the home trash because the file system it finds has to be on a different device.
    // Set `place` after construction and check isValid() before using the folder.
    test::OtherFileSystem other {homeTrash()};
    Place place = Place::Home;

    bool isValid() const { return place == Place::Home || other.isValid(); }
    // A file of this test's own name, as the trash may be shared, holding "precious".
    QString writeOwnFile() const
    {
        return writeFile(folder() + u'/' + QDir(home.path()).dirName() + QStringLiteral(".jpg"), "precious");
    }
    QString folder() const { return place == Place::Home ? home.filePath("fixture") : other.folder(); }
    QString trash() const
    {
        // This is the user's own trash in the top folder, the one used when there is no shared
        // .Trash there.
        return place == Place::Home ? homeTrash() : other.topDir() + QStringLiteral("/.Trash-") + uid();
    }
    // The path an information file holds for a file trashed from `path`.
    QString infoPath(const QString& path) const
    {
        // The home trash records absolute paths, a volume's trash paths relative to its top
        // folder. With the top folder /mnt/t, /mnt/t/a/b.jpg loses 6 + 1 characters and becomes
        // a/b.jpg.
        return place == Place::Home ? path : path.mid(other.topDir().size() + 1);
    }
    // Takes what the test trashed out of a trash that others may share.
    void forget(const QStringList& places) const
    {
        // Removes the moved file and its information file, both found by the name the trash gave
        // it, which may differ from the original name.
        for (const QString& place : places) {
            QFile::remove(place);
            QFile::remove(trash() + QStringLiteral("/info/") + QFileInfo(place).fileName() + ".trashinfo");
        }
    }
};

constexpr const char* NoOtherFileSystem
    = "No file system other than the home trash's is at hand: no tmpfs can be mounted here, and "
      "/dev/shm is on the home trash's device";

// Calls `addRows` once for each place, so that a data function describes its rows once and gets
// them for both trashes.
void addPlaces(const std::function<void(const char*, Place)>& addRows)
{
    addRows("home trash", Place::Home);
    addRows("another file system", Place::OtherFileSystem);
}

// False when the machine does not let the test prepare it.
bool prepareTopDir(const QString& top, const QString& elsewhere, TopDirSetup setup)
{
    const QByteArray shared = QFile::encodeName(top + QStringLiteral("/.Trash"));
    const QByteArray own = QFile::encodeName(top + QStringLiteral("/.Trash-") + uid());
    switch (setup) {
    case TopDirSetup::Nothing:
        break;
    case TopDirSetup::SharedTrash:
    // The umask cuts down the mode given to mkdir, so chmod sets the exact one, here with the
    // sticky bit.
    case TopDirSetup::SharedTrashWithUserLink:
        ::mkdir(shared.constData(), 0777);
        ::chmod(shared.constData(), 01777);
        if (setup == TopDirSetup::SharedTrashWithUserLink)
            QFile::link(elsewhere, top + QStringLiteral("/.Trash/") + uid());
        break;
    case TopDirSetup::SharedTrashNotSticky:
        ::mkdir(shared.constData(), 0777);
        ::chmod(shared.constData(), 0777);
        break;
    // The link's target is sticky and open to all like a proper shared trash, so that being a link
    // is the one thing against it.
    case TopDirSetup::SharedTrashLink:
        ::chmod(QFile::encodeName(elsewhere).constData(), 01777);
        QFile::link(elsewhere, QFile::decodeName(shared));
        break;
    case TopDirSetup::SharedTrashFile:
        writeFile(QFile::decodeName(shared), "not a folder");
        break;
    case TopDirSetup::UserTrashLink:
        QFile::link(elsewhere, QFile::decodeName(own));
        break;
    // Changing a folder's owner takes root. For other users chown fails, and the false returned
    // makes the test skip the row.
    case TopDirSetup::UserTrashOfAnotherUser:
        ::mkdir(own.constData(), 0700);
        return ::chown(own.constData(), ::getuid() + 1, ::getgid()) == 0;
    case TopDirSetup::UserTrashFile:
        writeFile(QFile::decodeName(own), "not a folder");
        break;
    }
    return true;
}

} // namespace

class TestTrash final : public QObject {
    Q_OBJECT

private slots:
    // A failure here stops the whole run before any test could touch the user's real trash.
    void initTestCase()
    {
        // The harness points the data folder into its own temporary folder.
        QVERIFY(homeTrash().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        // Files in temporary folders must be on the home trash's device, or they would belong in a
        // volume's trash and the rows for Place::Home would look in the wrong one.
        QCOMPARE(test::OtherFileSystem::deviceOf(QDir::tempPath()),
            test::OtherFileSystem::deviceOf(qEnvironmentVariable("XDG_DATA_HOME")));
    }

    void trashedFilesGetNamesThatFitAndKeepTheirFullPath_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QStringList>("names");
        // 251 letters and 4 for ".jpg" make 255 bytes, the longest name Linux allows. With the 10
        // bytes of ".trashinfo" added, the information file's name would no longer fit.
        const QString name255 = QString(251, u'a') + QStringLiteral(".jpg");
        // The shortest name that is too long: 246 + 10 is 256, one byte over the limit.
        const QString name246 = QString(242, u'b') + QStringLiteral(".jpg");
        // 125 letters of two bytes and "x.jpg": 255 bytes, cut between two letters.
        const QString umlauts = QString(125, QChar(0xFC)) + QStringLiteral("x.jpg");
        addPlaces([&](const char* where, Place place) {
            // The folder name holds a space and a percent sign, which the information file must
            // write as %20 and %25.
            QTest::addRow("%s/a 255-byte name in a folder to be encoded", where)
                << place << QStringList {QStringLiteral("a b%/") + name255};
            QTest::addRow("%s/a 246-byte name", where) << place << QStringList {name246};
            QTest::addRow("%s/a 255-byte name of two-byte letters", where) << place << QStringList {umlauts};
            QTest::addRow("%s/two files of one name", where)
                << place << QStringList {QStringLiteral("one/photo.jpg"), QStringLiteral("two/photo.jpg")};
            QTest::addRow("%s/two files of one long name", where)
                << place << QStringList {QStringLiteral("one/") + name255, QStringLiteral("two/") + name255};
        });
    }

    void trashedFilesGetNamesThatFitAndKeepTheirFullPath()
    {
        QFETCH(Place, place);
        QFETCH(QStringList, names);
        Fixture fixture;
        fixture.place = place;
        if (!fixture.isValid())
            QSKIP(NoOtherFileSystem);
        QStringList paths;
        // Each file holds its own relative name, so two files of one name that got swapped or
        // overwritten would be noticed.
        for (const QString& name : names)
            paths.append(writeFile(fixture.folder() + u'/' + name, QFile::encodeName(name)));

        const ChildRun run = trashInChild(paths);
        // The check macros return from the test when they fail; the guard empties the trash on
        // that way out too.
        const auto forget = qScopeGuard([&] { fixture.forget(run.places); });
        QVERIFY2(run.finished, "The batch did not come to its end");
        QCOMPARE(run.places.size(), paths.size());
        // A set drops duplicates, so equal sizes mean that no two files were given the same place.
        QCOMPARE(QSet<QString>(run.places.begin(), run.places.end()).size(), paths.size());
        const QRegularExpression info(QStringLiteral(
            "^\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n$"));
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString trashName = QFileInfo(run.places[i]).fileName();
            const QByteArray bytes = QFile::encodeName(trashName);
            QCOMPARE(QFileInfo(run.places[i]).path(), fixture.trash() + QStringLiteral("/files"));
            // With 10 bytes for ".trashinfo", at most 245 of the 255 remain for the name in the
            // trash.
            QVERIFY(bytes.size() + qsizetype(qstrlen(".trashinfo")) <= NAME_MAX);
            QStringDecoder utf8(QStringDecoder::Utf8);
            utf8.decode(bytes);
            QVERIFY(!utf8.hasError());
            // A name that was shortened must have lost its bytes before the extension, not the
            // extension itself.
            if (QFile::encodeName(QFileInfo(paths[i]).fileName()).size() > bytes.size())
                QVERIFY(trashName.endsWith(QStringLiteral(".jpg")));
            QCOMPARE(readFile(run.places[i]), QFile::encodeName(names[i]));
            QVERIFY(!QFileInfo::exists(paths[i]));

            const auto match = info.match(QString::fromUtf8(readFile(
                fixture.trash() + QStringLiteral("/info/") + trashName + QStringLiteral(".trashinfo"))));
            QVERIFY(match.hasMatch());
            // The path is kept in percent-encoded form, with slashes left as they are.
            QCOMPARE(match.captured(1).toUtf8(), QUrl::toPercentEncoding(fixture.infoPath(paths[i]), "/"));
            // The date carries no zone and is read as local time. A minute's leeway covers a slow
            // run.
            const QDateTime deleted = QDateTime::fromString(match.captured(2), Qt::ISODate);
            QVERIFY(qAbs(deleted.secsTo(QDateTime::currentDateTime())) < 60);
        }
    }

    // Two later tests call this function for their own rows, so a column or row added here reaches
    // them too.
    void aKillWhileTheInformationIsWrittenLeavesNoneAndTheFileInPlace_data()
    {
        QTest::addColumn<Place>("place");
        addPlaces([](const char* where, Place place) { QTest::addRow("%s", where) << place; });
    }

    void aKillWhileTheInformationIsWrittenLeavesNoneAndTheFileInPlace()
    {
        QFETCH(Place, place);
        Fixture fixture;
        fixture.place = place;
        if (!fixture.isValid())
            QSKIP(NoOtherFileSystem);
        const QString file = fixture.writeOwnFile();
        const QString name = QFileInfo(file).fileName();

        // Killed at the first write past 16 bytes: amid the information file's text.
        const ChildRun run = trashInChild({file}, 16);
        // Shows that the limit struck. Without this signal the checks below would prove nothing
        // about an interrupted write. The header "[Trash Info]" takes 13 bytes with its line end,
        // so the limit of 16 falls within the word "Path" after it.
        QCOMPARE(run.signal, SIGXFSZ);
        QCOMPARE(readFile(file), QByteArray("precious"));
        // The match is by prefix, so a temporary file whose name begins with the file's name would
        // show up as well.
        QCOMPARE(entriesStartingWith(fixture.trash() + QStringLiteral("/info"), name), QStringList());
        QCOMPARE(entriesStartingWith(fixture.trash() + QStringLiteral("/files"), name), QStringList());
    }

    void aKillAmidALargeBatchLeavesNoInformationButThatOfTheFileBeingMoved()
    {
        constexpr int Files = 400;
        constexpr int Kills = 6;
        // A fixed seed gives the same kill points in each run; where exactly the kill strikes
        // still depends on timing.
        QRandomGenerator random(7);
        int killed = 0;
        QStringList faults;
        for (int trial = 0; trial < Kills; ++trial) {
            const test::TestDir dir;
            const QString info = homeTrash() + QStringLiteral("/info/");
            const QString files = homeTrash() + QStringLiteral("/files/");
            // The names of this test's own, as the trash may be shared.
            const QString prefix = QDir(dir.path()).dirName() + u'-';
            QStringList paths;
            for (int i = 0; i < Files; ++i) {
                const QString name = prefix + QString::number(i) + QStringLiteral(".txt");
                paths.append(dir.createFile(name, name.toUtf8()));
            }
            // Entries that were there before the batch are not this trial's doing and are left out
            // of the count.
            const QStringList infoBefore = QDir(info).entryList(QDir::Files | QDir::Hidden | QDir::System);

            // With 400 files the mark comes after 1 to 299 of them, so at least 101 remain to be
            // moved, and the kill follows 0 to 299 microseconds later.
            const KillPoint kill {int(random.bounded(1, Files * 3 / 4)), int(random.bounded(0, 300))};
            const ChildRun run = trashInChild(paths, RLIM_INFINITY, kill);
            killed += run.signal == SIGKILL ? 1 : 0;
            // A killed child reports no places, so the trash is cleared by the prefix of this
            // trial's names.
            const auto forget = qScopeGuard([&] {
                for (const QString& name : entriesStartingWith(files, prefix))
                    QFile::remove(files + name);
                for (const QString& name : entriesStartingWith(info, prefix))
                    QFile::remove(info + name);
            });

            // Whatever came into "info" and is not the information of an entry of "files".
            QStringList orphans;
            // An entry without the ".trashinfo" ending counts as well, such as a temporary file
            // the kill left behind.
            for (const QString& name : QDir(info).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (!infoBefore.contains(name)
                    && (!name.endsWith(QStringLiteral(".trashinfo"))
                        || !QFileInfo::exists(files + name.chopped(qstrlen(".trashinfo")))))
                    orphans.append(name);
            }
            // A file must be either where it was or in the trash with its information.
            QStringList lost;
            for (const QString& path : paths) {
                const QString name = QFileInfo(path).fileName();
                const bool inPlace = readFile(path) == name.toUtf8();
                const bool trashed = readFile(files + name) == name.toUtf8()
                    && QFileInfo::exists(info + name + QStringLiteral(".trashinfo"));
                // Exactly one of the two must hold. Both false means the file is gone or lacks its
                // information, both true that it exists twice.
                if (inPlace == trashed)
                    lost.append(name);
            }
            // Entries move one at a time: the information of the one moving may wait for it.
            if (orphans.size() > 1 || !lost.isEmpty())
                faults.append(QStringLiteral("killed %1 us after %2 files: %3 orphans (%4), %5 lost (%6)")
                                  .arg(kill.delayMicroseconds)
                                  .arg(kill.after)
                                  .arg(orphans.size())
                                  .arg(orphans.mid(0, 3).join(u", "))
                                  .arg(lost.size())
                                  .arg(lost.mid(0, 3).join(u", ")));
        }
        // Faults are gathered over all trials, so that a failure reports each kill point that went
        // wrong.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
        // A child that finished before the kill proves nothing of a kill.
        QVERIFY(killed >= Kills / 2);
    }

    void aMoveThatFailsTakesItsInformationBack_data()
    {
        aKillWhileTheInformationIsWrittenLeavesNoneAndTheFileInPlace_data();
    }

    void aMoveThatFailsTakesItsInformationBack()
    {
        QFETCH(Place, place);
        Fixture fixture;
        fixture.place = place;
        if (!fixture.isValid())
            QSKIP(NoOtherFileSystem);
        const QString file = fixture.writeOwnFile();
        const QString name = QFileInfo(file).fileName();
        // Nothing leaves an immutable folder: the move fails after the information was written.
        const ImmutableFolder immutable(fixture.folder());
        if (!immutable.isActive())
            QSKIP("The folder cannot be made immutable here");
        const ChildRun run = trashInChild({file});

        QVERIFY(run.finished);
        // The batch itself ends normally; its one item failed and so has an empty place.
        QCOMPARE(run.places, QStringList {QString()});
        QCOMPARE(readFile(file), QByteArray("precious"));
        // A missing "info" folder would also list as empty. Its existence gives the next check its
        // meaning.
        QVERIFY(QDir(fixture.trash() + QStringLiteral("/info")).exists());
        QCOMPARE(entriesStartingWith(fixture.trash() + QStringLiteral("/info"), name), QStringList());
    }

    void aListedLinkIsTrashedItselfNotWhatItPointsTo_data()
    {
        aKillWhileTheInformationIsWrittenLeavesNoneAndTheFileInPlace_data();
    }

    void aListedLinkIsTrashedItselfNotWhatItPointsTo()
    {
        QFETCH(Place, place);
        Fixture fixture;
        fixture.place = place;
        if (!fixture.isValid())
            QSKIP(NoOtherFileSystem);
        // The target lies in the home fixture for both places, so in the second row the link
        // points across file systems.
        const QString target = fixture.home.createFile("target/photo.jpg", "precious");
        QVERIFY(QDir().mkpath(fixture.folder()));
        const QString link = fixture.folder() + QStringLiteral("/link.jpg");
        QVERIFY(QFile::link(target, link));

        const ChildRun run = trashInChild({link});
        const auto forget = qScopeGuard([&] { fixture.forget(run.places); });
        QVERIFY(run.finished);
        // The exact name is expected, so no link.jpg may be left in the trash from an earlier row;
        // the guard sees to that.
        QCOMPARE(run.places, QStringList {fixture.trash() + QStringLiteral("/files/link.jpg")});
        QCOMPARE(fixture.home.read("target/photo.jpg"), QByteArray("precious"));
        // Asks for the link itself, as exists() would follow it and answer for the target.
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // Two rules stand behind the rows: an unfit shared trash makes the search go on to the user's
    // own folder, while an unfit folder of the user's own ends it with an error.
    void aVolumeTrashIsTakenOnlyWhereItIsSafe_data()
    {
        QTest::addColumn<TopDirSetup>("setup");
        // The trash folder expected below the top folder; empty when none may be used.
        QTest::addColumn<QString>("expected");
        const QString own = QStringLiteral(".Trash-") + uid();
        QTest::newRow("no shared trash: the user's own is made") << TopDirSetup::Nothing << own;
        QTest::newRow("a sticky shared trash: the user's folder in it")
            << TopDirSetup::SharedTrash << QStringLiteral(".Trash/") + uid();
        QTest::newRow("a shared trash without the sticky bit is passed by")
            << TopDirSetup::SharedTrashNotSticky << own;
        QTest::newRow("a shared trash that is a link is passed by") << TopDirSetup::SharedTrashLink << own;
        QTest::newRow("a shared trash that is a file is passed by") << TopDirSetup::SharedTrashFile << own;
        QTest::newRow("a link as the user's folder of the shared trash is passed by")
            << TopDirSetup::SharedTrashWithUserLink << own;
        QTest::newRow("the user's own trash as a link is refused") << TopDirSetup::UserTrashLink << QString();
        QTest::newRow("the user's own trash of another user is refused")
            << TopDirSetup::UserTrashOfAnotherUser << QString();
        QTest::newRow("the user's own trash as a file is refused") << TopDirSetup::UserTrashFile << QString();
    }

    void aVolumeTrashIsTakenOnlyWhereItIsSafe()
    {
        QFETCH(TopDirSetup, setup);
        QFETCH(QString, expected);
        test::TestDir top;
        test::TestDir elsewhere;
        const QString topDir = QDir::cleanPath(top.path());
        if (!prepareTopDir(topDir, QDir::cleanPath(elsewhere.path()), setup))
            QSKIP("Only root can give a folder to another user");

        const auto trash = detail::openVolumeTrash(topDir);
        // Checked for every setup before the outcome is looked at: nothing may have been created
        // behind a link.
        QCOMPARE(elsewhere.entries(), QStringList());
        if (expected.isEmpty()) {
            QVERIFY(!trash);
            QCOMPARE(trash.error().code, ErrorCode::PathAccess);
            return;
        }
        QVERIFY(trash);
        QCOMPARE(trash->path(), topDir + u'/' + expected);
        QCOMPARE(trash->topDir(), topDir);
        // lstat does not follow links, so the mode is that of the folder itself. The comparison
        // takes in the sticky and set-id bits and asks for access by the owner alone.
        struct stat info { };
        QCOMPARE(::lstat(QFile::encodeName(trash->path()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        QVERIFY(QFileInfo(trash->path() + QStringLiteral("/files")).isDir());
        QVERIFY(QFileInfo(trash->path() + QStringLiteral("/info")).isDir());
    }
};

QTEST_GUILESS_MAIN(TestTrash)
#include "test_trash.moc"
