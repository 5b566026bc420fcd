#include <QAction>
#include <QCheckBox>
#include <QTest>

#include "app/AppState.h"
#include "filelist/FileListStore.h"
#include "filelist/preview_refresh.h"
#include "mainwindow/ui/FileAdder.h"
#include "platform/ini_file.h"
#include "platform/ui/BusyScope.h"
#include "support/TestDir.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// A file adder with the controls and hooks the main window gives it, and without the window:
// the status texts and refreshes it asks for are recorded.
struct AdderFixture {
    AdderFixture()
    {
        resetAppState();
        clearIniCache();
        AppState& state = appState();
        state.strDataPath = data.path();
        state.strSettingsFile = data.filePath(QStringLiteral("settings.zqp"));
        state.strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        cancel.setEnabled(false);
        FileAdder::Hooks hooks;
        hooks.showStatus = [this](const QString& text) {
            statuses.append(text);
            if (onStatus)
                onStatus();
        };
        hooks.refreshPreview = [this] {
            ++refreshes;
            refreshPreviewRows(store, ListViewStyle::Details);
        };
        adder = std::make_unique<FileAdder>(
            store, FileAdder::Controls {&window, &cancel, &frame, &allFiles, &subfolders}, hooks);
    }

    TestDir data;
    TestDir files;
    FileListStore store;
    QWidget window;
    QAction cancel;
    QWidget frame;
    QCheckBox allFiles {&frame};
    QCheckBox subfolders {&frame};
    QStringList statuses;
    std::function<void()> onStatus;
    int refreshes = 0;
    std::unique_ptr<FileAdder> adder;
};

} // namespace

class TestFileAdder final : public QObject {
    Q_OBJECT

private slots:
    // The count shows once the run ends; while a list file is read, with its progress.
    void showsWhatARunAddedInTheStatus_data()
    {
        QTest::addColumn<bool>("listFile");
        QTest::addColumn<QString>("status");
        QTest::newRow("folder/three files") << false << QStringLiteral("3 files added");
        QTest::newRow("list file/one of two found")
            << true << QStringLiteral("Reading the list: 2 of 2 entries, 1 files added");
    }

    void showsWhatARunAddedInTheStatus()
    {
        QFETCH(bool, listFile);
        QFETCH(QString, status);
        AdderFixture fixture;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            fixture.files.createFile(QStringLiteral("top/") + QLatin1String(name));
        if (listFile) {
            fixture.adder->openListFile(
                fixture.files.createFile(QStringLiteral("songs.m3u"), "top/a.txt\r\ntop/missing.txt\r\n"));
        } else {
            fixture.adder->addFileToList(fixture.files.filePath(QStringLiteral("top")));
        }
        QCOMPARE(fixture.statuses.value(fixture.statuses.size() - 1), status);
        QCOMPARE(fixture.store.rowCount(), listFile ? 1 : 3);
        QVERIFY(!isBusy());
        QVERIFY(!fixture.cancel.isEnabled());
    }

    // "CancelAction" is live while paths are added; pressed, it stops that run after the
    // path in hand and keeps the rows so far. A press outside a run reaches no later run.
    void aCancelStopsOnlyTheRunItCameIn()
    {
        AdderFixture fixture;
        QStringList paths;
        for (int i = 0; i < 150; ++i)
            paths << fixture.files.createFile(QStringLiteral("f%1.txt").arg(i, 3, 10, QChar(u'0')));
        fixture.adder->cancel();
        bool liveWhileAdding = false;
        // The status shows at every hundredth path, as the window system gets its turn.
        fixture.onStatus = [&] {
            if (!liveWhileAdding && fixture.cancel.isEnabled() && isBusy()) {
                liveWhileAdding = true;
                fixture.adder->cancel();
            }
        };
        fixture.adder->addDroppedPaths(paths);
        QVERIFY(liveWhileAdding);
        QCOMPARE(fixture.store.rowCount(), 100);
        QCOMPARE(fixture.refreshes, 1);
        QVERIFY(!fixture.cancel.isEnabled());

        fixture.onStatus = {};
        fixture.adder->addDroppedPaths(paths);
        QCOMPARE(fixture.store.rowCount(), 150);
    }
};

QTEST_MAIN(TestFileAdder)
#include "test_file_adder.moc"
