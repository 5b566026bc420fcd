#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include "platform/file_operations.h"
#include "support/ScriptedFileHandler.h"
#include "support/TestDir.h"

using namespace kalvo;
using namespace std::chrono_literals;

namespace {

QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entries of a folder whose names start with `start`: a trash on /dev/shm is shared.
QStringList entriesStartingWith(const QString& folder, const QString& start)
{
    return QDir(folder).entryList({start + u'*'}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

// What a batch that trashes files did in a child process.
struct ChildRun final {
    // Whether it came to its end by itself in the time allowed.
    bool finished = false;
    // The signal that ended it, if one did.
    int signal = 0;
    // Each item's place in the trash; empty for an item that failed.
    QStringList places;
};

// Trashes `paths` in a child process, so that a batch that hangs fails the test in bounded
// time instead of hanging it, and so that a kill can strike the batch halfway: with
// `fileSizeLimit`, the first write of a file beyond that many bytes kills the child.
ChildRun trashInChild(const QStringList& paths, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (fileSizeLimit != RLIM_INFINITY) {
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
        }
        FileOperationRequest request;
        request.kind = FileOperationKind::Delete;
        request.sources = paths;
        request.sourceNames = SourceNames::Literal;
        test::ScriptedFileHandler handler;
        QByteArray places;
        for (const ItemReport& item : runFileOperation(request, handler).items)
            places += QFile::encodeName(item.outcome == ItemOutcome::Done ? item.target : QString()) + '\n';
        const bool written = ::write(channel[1], places.constData(), size_t(places.size())) == places.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray output;
    const QDeadlineTimer deadline(20s);
    bool late = false;
    for (;;) {
        pollfd ready {channel[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (polled < 0 && errno == EINTR)
            continue;
        char buffer[4096];
        const ssize_t got = polled > 0 ? ::read(channel[0], buffer, sizeof buffer) : 0;
        late = polled == 0;
        if (got <= 0)
            break;
        output.append(buffer, got);
    }
    ::close(channel[0]);
    if (late)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildRun run;
    run.finished = !late && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    output.chop(1);
    for (const QByteArray& line : output.split('\n'))
        run.places.append(QFile::decodeName(line));
    return run;
}

} // namespace

class TestTrash final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The harness points the data folder into its own temporary folder.
        QVERIFY(homeTrash().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    }

    void aKillWhileTheInformationIsWrittenLeavesNoneAndTheFileInPlace()
    {
        test::TestDir dir;
        // A name of this test's own, as the trash may be shared.
        const QString name = QDir(dir.path()).dirName() + QStringLiteral(".jpg");
        const QString file = dir.createFile(name, "precious");

        // Killed at the first write past 16 bytes: amid the information file's text.
        const ChildRun run = trashInChild({file}, 16);
        QCOMPARE(run.signal, SIGXFSZ);
        QCOMPARE(readFile(file), QByteArray("precious"));
        QCOMPARE(entriesStartingWith(homeTrash() + QStringLiteral("/info"), name), QStringList());
        QCOMPARE(entriesStartingWith(homeTrash() + QStringLiteral("/files"), name), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTrash)
#include "test_trash.moc"
