// Rename runs and undos killed part-way: the test re-runs itself as a child that renames a
// folder of files with the history on (or forks a child that undoes such a run), the child
// dies of SIGKILL, and the parent undoes the whole history as the history window does. Every file must be
// back under its own name with its own content, and no temporary name may be left, whatever step the kill
// hit.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include "app/AppState.h"
#include "engine/RenameFixture.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "support/ChildStatus.h"
#include "support/ScriptedPrompt.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

constexpr char ChildMode[] = "--rename-until-killed";
constexpr int FileCount = 2000;
constexpr int KillsPerPlan = 10;
constexpr int UndoKillsPerPlan = 10;

// The rows of a plan as "old>new": a prefix, a rotation of every three names or one
// rotation of all, over FileCount files; any other plan lists its rows itself, with commas.
QStringList planRows(const QString& plan)
{
    if (plan != u"prefix" && plan != u"threes" && plan != u"cycle")
        return plan.split(u',');
    QStringList rows;
    for (int i = 0; i < FileCount; ++i) {
        const QString newName = plan == u"prefix" ? QStringLiteral("new_") + test::numberedName(i)
            : plan == u"threes"                   ? test::numberedName(i / 3 * 3 + (i % 3 + 1) % 3)
                                                  : test::numberedName((i + 1) % FileCount);
        rows.push_back(test::numberedName(i) + u'>' + newName);
    }
    return rows;
}

QStringList oldNames(const QStringList& rows)
{
    QStringList names;
    for (const QString& row : rows)
        names.push_back(row.section(u'>', 0, 0));
    return names;
}

// When the child dies: at the rename call `killCall` (1-based), before or after it, or when
// the parent kills it after it said that `signalAt` files took a new name.
struct KillPoint final {
    int signalAt = 0;
    int killCall = 0;
    bool afterCall = false;
};

// A rename that dies at the call `kill.killCall` (1-based), before or after it, and says so on
// `signalFd` when `kill.signalAt` calls were made.
RenameFunction renameThatDies(const KillPoint& kill, int& calls, int signalFd = STDOUT_FILENO)
{
    return [kill, &calls, signalFd](const QString& from, const QString& to) {
        const bool dies = ++calls == kill.killCall;
        if (dies && !kill.afterCall)
            ::raise(SIGKILL);
        const Result<void> renamed = defaultRenameFunction()(from, to);
        if (dies)
            ::raise(SIGKILL);
        if (calls == kill.signalAt)
            static_cast<void>(::write(signalFd, "renamed\n", 8));
        return renamed;
    };
}

KillPoint killPointOf(const QStringList& arguments)
{
    return {arguments.value(5).toInt(), arguments.value(6).toInt(), arguments.value(7) == u"after"};
}

// The child: renames the files of `folder` by the plan, with the history in `data`.
int renameUntilKilled(const QStringList& arguments)
{
    const QString folder = arguments.value(2);
    const KillPoint kill = killPointOf(arguments);
    resetAppState();
    appState().strDataPath = arguments.value(3);
    appState().boolProtocolRen = true;
    FileListStore store;
    for (const QString& entry : planRows(arguments.value(4))) {
        const QString oldName = entry.section(u'>', 0, 0);
        FileRow row(folder + oldName, folder, oldName);
        row.setNewName(entry.section(u'>', 1));
        store.appendRow(std::move(row));
    }
    RenameHooks hooks;
    hooks.showRenamedCount = [&kill](int count) {
        if (count == kill.signalAt)
            static_cast<void>(::write(STDOUT_FILENO, "renamed\n", 8));
    };
    int calls = 0;
    if (kill.killCall > 0)
        hooks.rename = renameThatDies({0, kill.killCall, kill.afterCall}, calls);
    return renameFiles(store, AllRows, hooks).hasFailures() ? 1 : 0;
}

// Forks a child that undoes the whole history in `data` as the history window does, dying
// at the kill point; a fork spares a start of the program for each of the many kills.
pid_t forkUndoUntilKilled(const QString& data, const KillPoint& kill, int signalFd)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    resetAppState();
    appState().strDataPath = data;
    QList<HistoryEntry> entries = readSettledHistory().value();
    for (HistoryEntry& entry : entries)
        entry.selected = true;
    test::ScriptedPrompt prompt({PromptAnswer::Yes});
    int calls = 0;
    const HistoryReport report
        = undoSelectedRenamings(entries, historyFilePath(), renameThatDies(kill, calls, signalFd));
    ::_exit(report.failures.isEmpty() ? 0 : 1);
}

// Whether the child died of SIGKILL.
bool waitForChild(pid_t child)
{
    return test::diedOfKill(test::childStatus(child));
}

void startChild(
    QProcess& child, const QString& folder, const QString& data, const QString& plan, const KillPoint& kill)
{
    child.start(QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(ChildMode), folder, data, plan, QString::number(kill.signalAt),
            QString::number(kill.killCall),
            kill.afterCall ? QStringLiteral("after") : QStringLiteral("before")});
}

// The list of the history window opened on the history in `data`.
QList<HistoryEntry> windowList(const QString& data)
{
    resetAppState();
    appState().strDataPath = data;
    return readSettledHistory().value();
}

// Undoes every entry of a history window's list, all selected.
HistoryReport undoListed(const QString& data, QList<HistoryEntry> entries)
{
    resetAppState();
    appState().strDataPath = data;
    for (HistoryEntry& entry : entries)
        entry.selected = true;
    test::ScriptedPrompt prompt({PromptAnswer::Yes});
    return undoSelectedRenamings(entries);
}

// Undoes every line of the history in `data`, as the history window does with all selected.
HistoryReport undoWholeHistory(const QString& data)
{
    return undoListed(data, windowList(data));
}

// Thousands of files per kill: written and read without QFile's buffers.
void writeFile(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size());
    ::close(fd);
}

QByteArray readFile(const QString& path)
{
    char bytes[64];
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const ssize_t size = fd < 0 ? 0 : ::read(fd, bytes, sizeof bytes);
    if (fd >= 0)
        ::close(fd);
    return QByteArray(bytes, size > 0 ? size : 0);
}

// The files of a plan after its run, and the history of that run: each file under its new
// name, each line a completed rename.
void renamedByPlan(const test::TestDir& dir, const QString& data, const QStringList& rows)
{
    QByteArray history;
    for (const QString& row : rows) {
        const QString oldName = row.section(u'>', 0, 0);
        const QString newName = row.section(u'>', 1);
        writeFile(dir.path() + newName, oldName.toUtf8());
        history
            += historyLine(QStringLiteral("20240102030405"), dir.path(), oldName, newName).toUtf8() + "\r\n";
    }
    QFile file(data + QStringLiteral("renamed.zqp"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(history) == history.size());
}

// Names in the folder that are not one of the files under its own name with its content.
QStringList filesNotRestored(const test::TestDir& dir, const QStringList& names)
{
    QStringList wrong;
    for (const QString& name : names) {
        if (readFile(dir.path() + name) != name.toUtf8())
            wrong.push_back(name);
    }
    for (const QString& name : dir.entries()) {
        if (!names.contains(name))
            wrong.push_back(name);
    }
    return wrong;
}

} // namespace

class TestRenameRunKill final : public QObject {
    Q_OBJECT

private slots:
    void undoBringsEveryFileBackAfterAKillAtARandomMoment_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<quint32>("seed");
        addRow("prefix/every file takes a new name", QStringLiteral("prefix"), quint32(1));
        addRow("rotation/names rotate in threes", QStringLiteral("threes"), quint32(2));
        addRow("rotation/one cycle of every name", QStringLiteral("cycle"), quint32(3));
    }
    void undoBringsEveryFileBackAfterAKillAtARandomMoment()
    {
        QFETCH(QString, plan);
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QStringList names = oldNames(planRows(plan));
        int killed = 0;
        qsizetype notRestored = 0;
        QStringList faults;
        for (int trial = 0; trial < KillsPerPlan; ++trial) {
            test::TestDir dir;
            test::TestDir data;
            test::createFiles(dir, names);
            // Past the first rename and short of the last; the kill lands a little later.
            const KillPoint kill {int(random.bounded(1, FileCount * 9 / 10))};
            QProcess child;
            startChild(child, dir.path(), data.path(), plan, kill);
            QVERIFY2(child.waitForReadyRead(60000), qPrintable(child.readAllStandardError()));
            ::usleep(random.bounded(0, 300));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(60000));
            killed += child.exitStatus() == QProcess::CrashExit ? 1 : 0;

            const HistoryReport report = undoWholeHistory(data.path());

            const QStringList wrong = filesNotRestored(dir, names);
            notRestored += wrong.size();
            if (!wrong.isEmpty() || !report.failures.isEmpty()) {
                faults.push_back(
                    QStringLiteral("signalled after %1 renames: %2 not restored (%3), %4 undo failures")
                        .arg(kill.signalAt)
                        .arg(wrong.size())
                        .arg(wrong.mid(0, 3).join(u", "))
                        .arg(report.failures.size()));
            }
        }
        qInfo("%d of %d children killed mid-run, %lld files not restored", killed, KillsPerPlan,
            static_cast<long long>(notRestored));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
        // A child that finished before the kill proves nothing of a kill.
        QVERIFY(killed >= KillsPerPlan / 2);
    }

    void undoBringsEveryFileBackWhicheverRenameTheKillHits_data()
    {
        QTest::addColumn<QString>("plan");
        addRow("chain/three links", QStringLiteral("a>b,b>c,c>d"));
        addRow("swap/two files", QStringLiteral("a>b,b>a"));
        addRow("rotation/three files", QStringLiteral("a>b,b>c,c>a"));
        addRow("mixed/swap, rotation and a free name", QStringLiteral("a>b,b>a,x>y,y>z,z>x,p>q"));
    }
    void undoBringsEveryFileBackWhicheverRenameTheKillHits()
    {
        QFETCH(QString, plan);
        const QStringList names = oldNames(planRows(plan));
        bool finished = false;
        int call = 1;
        for (; !finished; ++call) {
            for (const bool afterCall : {false, true}) {
                test::TestDir dir;
                test::TestDir data;
                test::createFiles(dir, names);
                QProcess child;
                startChild(child, dir.path(), data.path(), plan, {0, call, afterCall});
                QVERIFY(child.waitForFinished(60000));
                finished = child.exitStatus() == QProcess::NormalExit;

                const HistoryReport report = undoWholeHistory(data.path());

                const QByteArray when
                    = (afterCall ? "after rename " : "before rename ") + QByteArray::number(call);
                QVERIFY2(report.failures.isEmpty(), when.constData());
                QVERIFY2(filesNotRestored(dir, names).isEmpty(),
                    (when + ": " + test::diskState(dir).join(u' ').toUtf8()).constData());
            }
        }
        // Killed at least at every rename of a run that needs one.
        QVERIFY(call > 2);
    }

    void secondUndoBringsEveryFileBackAfterAnUndoKilledAtARandomMoment_data()
    {
        undoBringsEveryFileBackAfterAKillAtARandomMoment_data();
    }
    void secondUndoBringsEveryFileBackAfterAnUndoKilledAtARandomMoment()
    {
        QFETCH(QString, plan);
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QStringList rows = planRows(plan);
        const QStringList names = oldNames(rows);
        int killed = 0;
        QStringList faults;
        for (int trial = 0; trial < UndoKillsPerPlan; ++trial) {
            test::TestDir dir;
            test::TestDir data;
            renamedByPlan(dir, data.path(), rows);
            const KillPoint kill {int(random.bounded(1, FileCount * 9 / 10))};
            int signal[2];
            QVERIFY(::pipe2(signal, O_CLOEXEC) == 0);
            const pid_t child = forkUndoUntilKilled(data.path(), kill, signal[1]);
            ::close(signal[1]);
            char said = 0;
            const bool signalled = ::read(signal[0], &said, 1) == 1;
            ::close(signal[0]);
            QVERIFY(signalled);
            ::usleep(random.bounded(0, 300));
            ::kill(child, SIGKILL);
            killed += waitForChild(child) ? 1 : 0;

            const HistoryReport report = undoWholeHistory(data.path());

            const QStringList wrong = filesNotRestored(dir, names);
            if (!wrong.isEmpty() || !report.failures.isEmpty() || !loadHistoryData().isEmpty()) {
                faults.push_back(QStringLiteral("undo killed after %1 renames: %2 not restored (%3), %4 undo "
                                                "failures, %5 lines left")
                                     .arg(kill.signalAt)
                                     .arg(wrong.size())
                                     .arg(wrong.mid(0, 3).join(u", "))
                                     .arg(report.failures.size())
                                     .arg(loadHistoryData().size()));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
        QVERIFY(killed >= UndoKillsPerPlan / 2);
    }

    // The second undo comes from a history window opened after the kill, or from one opened
    // before it, whose list still shows the entries the killed undo was working on.
    void secondUndoBringsEveryFileBackWhicheverRenameTheKillOfTheUndoHits_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("openedBefore");
        addRow("rotation/three files", QStringLiteral("a>b,b>c,c>a"), false);
        addRow("chain/three links", QStringLiteral("a>b,b>c,c>d"), false);
        addRow("rotation/window opened before the kill", QStringLiteral("a>b,b>c,c>a"), true);
    }
    void secondUndoBringsEveryFileBackWhicheverRenameTheKillOfTheUndoHits()
    {
        QFETCH(QString, plan);
        QFETCH(bool, openedBefore);
        const QStringList rows = planRows(plan);
        const QStringList names = oldNames(rows);
        bool finished = false;
        int call = 1;
        for (; !finished; ++call) {
            for (const bool afterCall : {false, true}) {
                test::TestDir dir;
                test::TestDir data;
                renamedByPlan(dir, data.path(), rows);
                const QList<HistoryEntry> shown = windowList(data.path());
                finished = !waitForChild(forkUndoUntilKilled(data.path(), {0, call, afterCall}, -1));

                const HistoryReport report
                    = undoListed(data.path(), openedBefore ? shown : windowList(data.path()));

                const QByteArray when
                    = (afterCall ? "after rename " : "before rename ") + QByteArray::number(call);
                QVERIFY2(report.failures.isEmpty(), when.constData());
                QVERIFY2(filesNotRestored(dir, names).isEmpty(),
                    (when + ": " + test::diskState(dir).join(u' ').toUtf8()).constData());
                QVERIFY2(loadHistoryData().isEmpty(), when.constData());
            }
        }
        QVERIFY(call > 2);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], ChildMode) == 0)
        return renameUntilKilled(app.arguments());
    TestRenameRunKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_rename_run_kill.moc"
