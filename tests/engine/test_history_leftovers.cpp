// A rewrite of the history writes the new history to a file beside it and renames that over
// it: a Kalvo killed in between leaves a whole copy of the history there. The next rewrite
// removes such copies, and nothing that merely looks like one.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include "app/AppState.h"
#include "engine/HistoryFixture.h"
#include "engine/RenameFixture.h"
#include "engine/detail/HistoryFile.h"
#include "engine/rename_history.h"
#include "support/ChildStatus.h"
#include "support/FailingCalls.h"
#include "support/ScriptedPrompt.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

// Kills go on past the least until this many of them left a new file behind, or give up after
// the most; how many land in time depends on how busy the machine is.
constexpr int LeastKills = 30;
constexpr int WantedLeftovers = 8;
constexpr int MostKills = 300;
// Lines enough that a rewrite takes a while, so that many kills land while its new file is
// there.
constexpr int KilledHistoryLines = 2000;

// The lines file_0000.txt>new_file_0000.txt and on.
QByteArray historyOf(int first, int end)
{
    QByteArray bytes;
    for (int i = first; i < end; ++i) {
        bytes += historyLine(QStringLiteral("20240102030405"), QStringLiteral("/f/"), test::numberedName(i),
                     QStringLiteral("new_") + test::numberedName(i))
                     .toUtf8()
            + "\r\n";
    }
    return bytes;
}

// Entries beside the history named almost or exactly as a rewrite names its new file, none
// of which a rewrite made: a user's copy named as rewrites named theirs before, names one
// character short or long or with a character mkostemp never picks, another file's, a folder,
// a link and, where the test may give one away, another user's file.
void createLookalikes(const test::TestDir& folder, const QString& history)
{
    const QString made = history + QStringLiteral(".kalvo-new-");
    folder.createFile(history + QStringLiteral(".backup"), "a user's copy");
    folder.createFile(made + QStringLiteral("abcde"), "five");
    folder.createFile(made + QStringLiteral("abcdefg"), "seven");
    folder.createFile(made + QStringLiteral("abc_ef"), "not mkostemp's");
    folder.createFile(QStringLiteral("other.zqp.kalvo-new-abcdef"), "another file's");
    QVERIFY(QDir(folder.path()).mkdir(made + QStringLiteral("Folder")));
    const QString linked = folder.createFile(QStringLiteral("linked"), "a link's target");
    QVERIFY(QFile::link(linked, folder.filePath(made + QStringLiteral("Link01"))));
    if (::geteuid() == 0) {
        const QString theirs = folder.createFile(made + QStringLiteral("Theirs"), "another user's");
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0);
    }
}

// Clears the first line of the history as its window does, the question answered with Yes.
bool clearFirstLine()
{
    QList<HistoryEntry> entries = loadHistoryData().mid(0, 1);
    test::ScriptedPrompt prompt({PromptAnswer::Yes});
    return entries.size() == 1 && clearHistory(entries).failures.isEmpty();
}

// The child: rewrites the history as it is, over and over, until it is killed; says on
// `ready` when it begins.
[[noreturn]] void rewriteUntilKilled(int ready)
{
    detail::HistoryFile history;
    if (!history.open(historyFilePath()).ok() || !history.lock().ok())
        ::_exit(2);
    const Result<QByteArray> bytes = history.readAll();
    if (!bytes.ok())
        ::_exit(2);
    static_cast<void>(::write(ready, "r", 1));
    for (int i = 0; i < 100000; ++i) {
        if (!history.replace(bytes.value()).ok())
            ::_exit(1);
    }
    ::_exit(0);
}

} // namespace

class TestHistoryLeftovers final : public QObject {
    Q_OBJECT

private slots:
    void init() { test::startWithHistoryIn(m_data.path()); }

    void aRewriteRemovesWhatAKilledRewriteLeftAndNothingThatLooksLikeIt_data()
    {
        QTest::addColumn<bool>("linked");
        addRow("history in the data folder", false);
        // The new file goes beside the file the link names, and so does the look for leftovers.
        addRow("history a link to a file in another folder", true);
    }
    void aRewriteRemovesWhatAKilledRewriteLeftAndNothingThatLooksLikeIt()
    {
        QFETCH(bool, linked);
        test::TestDir elsewhere;
        const test::TestDir& folder = linked ? elsewhere : m_data;
        const QString target = linked ? elsewhere.filePath("kept.zqp") : historyFilePath();
        folder.createFile(QFileInfo(target).fileName(), historyOf(0, 3));
        if (linked)
            QVERIFY(QFile::link(target, historyFilePath()));
        createLookalikes(folder, QFileInfo(target).fileName());
        const QStringList before = folder.entries();

        // A clearing killed with its new file written, before it takes the history's place.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(test::killAtSyncsFromNowOn() && clearFirstLine() ? 0 : 3);
        const int status = test::childStatus(child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            QSKIP("The kernel does not let a process filter its own system calls here");
        QVERIFY(test::diedOfKill(status));
        QStringList left = folder.entries();
        for (const QString& name : before)
            left.removeOne(name);
        QCOMPARE(left.size(), 1);
        QCOMPARE(folder.read(left[0]), historyOf(1, 3));

        QVERIFY(clearFirstLine());

        QCOMPARE(folder.entries(), before);
        QCOMPARE(folder.read(QFileInfo(target).fileName()), historyOf(1, 3));
        QCOMPARE(folder.read("linked"), QByteArray("a link's target"));
    }

    void aRewriteKilledAtAnyMomentLeavesAWholeHistoryAndTheNextOneNoLeftover()
    {
        QRandomGenerator random(7);
        const QByteArray history = historyOf(0, KilledHistoryLines);
        const QByteArray cleared = historyOf(1, KilledHistoryLines);
        int leftBehind = 0;
        QStringList faults;
        int trial = 0;
        for (; trial < MostKills && (trial < LeastKills || leftBehind < WantedLeftovers); ++trial) {
            test::TestDir data;
            test::startWithHistoryIn(data.path());
            data.createFile("renamed.zqp", history);
            int ready[2];
            QVERIFY(::pipe2(ready, O_CLOEXEC) == 0);
            const pid_t child = ::fork();
            if (child == 0)
                rewriteUntilKilled(ready[1]);
            ::close(ready[1]);
            char said = 0;
            const bool began = ::read(ready[0], &said, 1) == 1;
            ::close(ready[0]);
            QVERIFY(began);
            ::usleep(random.bounded(0, 20000));
            ::kill(child, SIGKILL);
            QVERIFY(test::diedOfKill(test::childStatus(child)));
            const bool whole = data.read("renamed.zqp") == history;
            leftBehind += data.entries().size() > 1 ? 1 : 0;

            const bool rewritten = clearFirstLine();

            if (!whole || !rewritten || data.entries() != QStringList {"renamed.zqp"}
                || data.read("renamed.zqp") != cleared) {
                faults.push_back(QStringLiteral("kill %1: %2, %3, entries %4")
                                     .arg(trial)
                                     .arg(whole ? "whole" : "not whole")
                                     .arg(rewritten ? "rewritten" : "not rewritten")
                                     .arg(data.entries().join(u' ')));
            }
        }
        qInfo("%d of %d kills left a new file behind", leftBehind, trial);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
        // A kill that left nothing behind proves nothing of its removal.
        QVERIFY(leftBehind >= WantedLeftovers);
    }

private:
    test::TestDir m_data;
};

QTEST_GUILESS_MAIN(TestHistoryLeftovers)
#include "test_history_leftovers.moc"
