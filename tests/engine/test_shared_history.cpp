// One history shared by several Kalvos (a user with two windows): lines written in turn by two
// writers, two runs of two processes at once, and the history window's undo and clearing in
// the middle of a run. No line of a rename that was done may be lost, and after an undo every
// file is back under its own name.
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include "app/AppState.h"
#include "engine/HistoryFixture.h"
#include "engine/RenameFixture.h"
#include "engine/detail/RenameContext.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "support/ScriptedPrompt.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

constexpr char ChildMode[] = "--rename-when-told";
constexpr int RunSize = 1000;

// The child: says it is ready, waits for a byte on its input, then renames every file of
// `folder` with a prefix, the history in `data`.
int renameWhenTold(const QStringList& arguments)
{
    resetAppState();
    appState().strDataPath = arguments.value(3);
    appState().boolProtocolRen = true;
    const QString folder = arguments.value(2);
    FileListStore store;
    for (const QString& entry : test::prefixRows(RunSize)) {
        const QString oldName = entry.section(u'>', 0, 0);
        FileRow row(folder + oldName, folder, oldName);
        row.setNewName(entry.section(u'>', 1));
        store.appendRow(std::move(row));
    }
    // The user waits while the other Kalvo writes.
    test::ScriptedPrompt prompt;
    prompt.laterWaits = test::WaitScript::UntilDone;
    QTextStream(stdout) << "ready" << Qt::endl;
    char go = 0;
    if (std::fread(&go, 1, 1, stdin) != 1)
        return 2;
    return renameFiles(store, AllRows).hasFailures() ? 1 : 0;
}

QStringList filesOf(const QStringList& rows, int side)
{
    QStringList files;
    for (const QString& row : rows)
        files.push_back(row.section(u'>', side, side) + u'=' + row.section(u'>', 0, 0));
    files.sort();
    return files;
}

} // namespace

class TestSharedHistory final : public QObject {
    Q_OBJECT

private slots:
    void init() { test::startWithHistoryIn(m_data.path()); }

    // Kalvo A writes a1, B writes b1, A's rename fails and takes a1 back, B writes b2, A
    // writes a2: every line of a rename that was done stays, whole.
    void linesOfTwoWritersInTurnAreAllKept()
    {
        test::TestDir dir;
        for (const QString name : {"a2", "b1", "b2"})
            dir.createFile(name + QStringLiteral("new"), name.toUtf8());
        detail::HistoryFile first;
        detail::HistoryFile second;
        QVERIFY(first.open(historyFilePath()).ok());
        QVERIFY(second.open(historyFilePath()).ok());

        const Result<detail::HistorySpan> a1 = first.write(dir.path(), "a1", "a1new");
        QVERIFY(a1.ok());
        QVERIFY(second.write(dir.path(), "b1", "b1new").ok());
        first.erase(a1.value());
        QVERIFY(second.write(dir.path(), "b2", "b2new").ok());
        QVERIFY(first.write(dir.path(), "a2", "a2new").ok());

        QFile file(historyFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains('\0'));
        QCOMPARE(test::historyRows(), (QStringList {"b1>b1new", "b2>b2new", "a2>a2new"}));
        const HistoryReport report = test::undoAll();
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(test::diskState(dir), (QStringList {"a2=a2", "b1=b1", "b2=b2"}));
    }

    void twoRunsAtOnceKeepEveryLineAndUndoBringsEveryFileBack()
    {
        test::TestDir folders[2];
        QProcess children[2];
        const QStringList rows = test::prefixRows(RunSize);
        for (int i = 0; i < 2; ++i) {
            test::createFilesOfRows(folders[i], rows);
            children[i].start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildMode), folders[i].path(), m_data.path()});
        }
        for (QProcess& child : children)
            QVERIFY2(child.waitForReadyRead(60000), qPrintable(child.readAllStandardError()));
        // Both are told before either is waited for: a write waits in the process's buffer
        // until it is flushed.
        for (QProcess& child : children) {
            child.write("g");
            QVERIFY(child.waitForBytesWritten(60000));
        }
        for (QProcess& child : children) {
            QVERIFY(child.waitForFinished(120000));
            QCOMPARE(child.exitCode(), 0);
        }

        QCOMPARE(test::historyRows().size(), 2 * RunSize);
        for (const test::TestDir& folder : folders)
            QCOMPARE(test::diskState(folder), filesOf(rows, 1));
        const HistoryReport report = test::undoAll();
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(report.undone, 2 * RunSize);
        for (const test::TestDir& folder : folders)
            QCOMPARE(test::diskState(folder), filesOf(rows, 0));
        QVERIFY(test::historyRows().isEmpty());
    }

    // The history window, open in another Kalvo, undoes or clears what it shows while a run
    // writes its lines: the run's lines stay, and so does the list's order of the rest.
    void historyWindowRewritingDuringARunKeepsTheRunsLines_data()
    {
        QTest::addColumn<bool>("clears");
        addRow("undo/one entry of the window", false);
        addRow("clearing/every entry of the window", true);
    }
    void historyWindowRewritingDuringARunKeepsTheRunsLines()
    {
        QFETCH(bool, clears);
        test::TestDir dir;
        dir.createFile("earlier new", "earlier");
        QVERIFY(replaceFileContents(historyFilePath(),
            historyLine("20200101000000", dir.path(), "earlier", "earlier new").toUtf8() + "\r\n")
                    .ok());
        QList<HistoryEntry> shown = loadHistoryData();
        shown.first().selected = true;
        const QStringList rows = test::prefixRows(300);
        test::createFilesOfRows(dir, rows);
        FileListStore store;
        test::listFiles(dir, store, rows);
        RenameHooks hooks;
        int yields = 0;
        HistoryReport windowReport;
        // The run yields once per folder, every hundred rows of its analysis and once after
        // it, then every hundred renames: the seventh yield comes after two hundred renames.
        hooks.yieldToEvents = [&] {
            if (++yields != 7)
                return;
            test::ScriptedPrompt prompt({PromptAnswer::Yes});
            windowReport = clears ? clearHistory(shown) : undoSelectedRenamings(shown);
        };

        QVERIFY(!renameFiles(store, AllRows, hooks).hasFailures());

        QVERIFY(windowReport.confirmed && windowReport.failures.isEmpty());
        QCOMPARE(test::historyRows().size(), rows.size());
        QCOMPARE(QFileInfo::exists(dir.filePath("earlier")), !clears);
        const HistoryReport report = test::undoAll();
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(report.undone, rows.size());
        QStringList restored = filesOf(rows, 0) << (clears ? "earlier new=earlier" : "earlier=earlier");
        restored.sort();
        QCOMPARE(test::diskState(dir), restored);
    }

private:
    test::TestDir m_data;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], ChildMode) == 0)
        return renameWhenTold(app.arguments());
    TestSharedHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_shared_history.moc"
