// Random rename plans over a small set of names, so that chains, cycles, clashes and files
// outside the list meet in every mix. Each plan's outcome is worked out by a plain model of
// the run's rule (a row is renamed unless its target is claimed earlier in the list or held by
// a file that stays) and checked on disk, in the list, its key index and the history.
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include "app/AppState.h"
#include "engine/RenameFixture.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"

using namespace kalvo;

namespace {

// Plain names beside names that the history escapes or encodes.
const QStringList Names {"a", "b", "c", "d", "e", "f", "g", "h", "say \"hi\"", "x|y", "\u00FCber",
    "\U0001F600.txt", "line\nbreak"};

struct Plan final {
    QStringList files;
    // Rows as "old>new"; a row without ">" stays.
    QStringList rows;
};

Plan randomPlan(QRandomGenerator& random)
{
    Plan plan;
    for (const QString& name : Names) {
        if (random.bounded(4) != 0)
            plan.files.push_back(name);
    }
    for (const QString& file : plan.files) {
        const int kind = random.bounded(8);
        if (kind == 0)
            continue; // a file the list does not hold
        if (kind == 1)
            plan.rows.push_back(file);
        else
            plan.rows.push_back(file + u'>' + Names[random.bounded(Names.size())]);
    }
    // Rows in a random order: a chain's rows are not always listed from its free end.
    for (qsizetype i = plan.rows.size() - 1; i > 0; --i)
        plan.rows.swapItemsAt(i, random.bounded(i + 1));
    return plan;
}

// The rows the run must leave as they are: those whose target an earlier row claims, and,
// until nothing changes, those whose target is held by a file that stays.
QSet<QString> blockedRows(const Plan& plan)
{
    QSet<QString> stays(plan.files.begin(), plan.files.end());
    QSet<QString> blocked;
    QSet<QString> claimed;
    QList<QPair<QString, QString>> moves;
    for (const QString& row : plan.rows) {
        const QString oldName = row.section(u'>', 0, 0);
        const QString newName = row.contains(u'>') ? row.section(u'>', 1) : oldName;
        if (newName == oldName)
            continue;
        if (claimed.contains(newName))
            blocked.insert(oldName);
        else
            moves.push_back({oldName, newName});
        claimed.insert(newName);
    }
    for (const auto& [oldName, newName] : moves) {
        if (!blocked.contains(oldName))
            stays.remove(oldName);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [oldName, newName] : moves) {
            if (!blocked.contains(oldName) && stays.contains(newName)) {
                blocked.insert(oldName);
                stays.insert(oldName);
                changed = true;
            }
        }
    }
    return blocked;
}

// The key index holds each row's present path and no path a row has left.
void verifyKeyIndex(const FileListStore& store, const QString& folder)
{
    for (const QString& name : Names) {
        int holder = -1;
        for (int i = 0; i < store.rowCount(); ++i) {
            if (store.row(i).currentName() == name)
                holder = i;
        }
        QCOMPARE(store.indexOf(folder + name), holder);
    }
}

QStringList recordedRenames()
{
    QStringList recorded;
    for (const HistoryEntry& entry : loadHistoryData())
        recorded.push_back(entry.oldName + u'>' + entry.newName);
    recorded.sort();
    return recorded;
}

} // namespace

class TestRenameRunPlans final : public QObject {
    Q_OBJECT

private slots:
    void init() { test::startWithHistoryIn(m_data.path()); }

    void randomPlansEndAsTheModelSaysAndLoseNoFile()
    {
        QRandomGenerator random(20261215);
        for (int planNumber = 0; planNumber < 300; ++planNumber) {
            QFile::remove(m_data.filePath("renamed.zqp"));
            const Plan plan = randomPlan(random);
            const QString context = plan.rows.join(u',');
            test::TestDir dir;
            test::createFiles(dir, plan.files);
            FileListStore store;
            test::listFiles(dir, store, plan.rows);
            const QSet<QString> blocked = blockedRows(plan);

            const RenameReport report = renameFiles(store, AllRows);

            QStringList disk;
            QStringList history;
            for (const QString& file : plan.files)
                disk.push_back(file + u'=' + file);
            for (int i = 0; i < store.rowCount(); ++i) {
                const FileRow& row = store.row(i);
                const QString oldName = plan.rows[i].section(u'>', 0, 0);
                const bool moves = row.newName() != oldName && !blocked.contains(oldName);
                QVERIFY2(row.currentName() == (moves ? row.newName() : oldName), qPrintable(context));
                QCOMPARE(row.key(), dir.path() + row.currentName());
                QCOMPARE(store.indexOf(row.key()), i);
                if (moves) {
                    disk[plan.files.indexOf(oldName)] = row.newName() + u'=' + oldName;
                    history.push_back(oldName + u'>' + row.newName());
                }
            }
            verifyKeyIndex(store, dir.path());
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(context));
            disk.sort();
            QVERIFY2(test::diskState(dir) == disk, qPrintable(context));
            QCOMPARE(report.failures.size(), blocked.size());
            QCOMPARE(report.renamedKeys.size(), history.size());
            history.sort();
            QVERIFY2(recordedRenames() == history, qPrintable(context));
        }
    }

private:
    QTemporaryDir m_data;
};

QTEST_GUILESS_MAIN(TestRenameRunPlans)
#include "test_rename_run_plans.moc"
