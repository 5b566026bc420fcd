/*
 * Runs the update command with a pending new name in the list and checks when the installer
 * starts. The answer to the closing question decides: Cancel must keep the window and start
 * nothing, No must close it first. The installer shows that it ran by a marker file.
 */
#include <QAction>
#include <QFile>
#include <QTest>

#include "app/update_check.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/ScriptedPrompt.h"
#include "support/UpdateFixture.h"

using namespace kalvo;
using namespace kalvo::test;

class TestFrmMainUpdate final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // One signer serves both rows, and the update fixtures borrow it by reference, so it lives
        // until the last row is done.
        m_maker = std::make_unique<TestSigner>(QStringLiteral("ZQ-Software <maker@example.invalid>"));
    }
    void cleanupTestCase() { m_maker.reset(); }

    // The installer replaces the program's files: it may start only once the program has
    // closed, after the closing questions, so that pending new names are not lost.
    void verifiedInstallerStartsOnlyOnceTheProgramHasClosed_data()
    {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel keeps the program and starts nothing") << PromptAnswer::Cancel << false;
        QTest::newRow("no closes, then the installer starts") << PromptAnswer::No << true;
    }
    void verifiedInstallerStartsOnlyOnceTheProgramHasClosed()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(bool, closed);
        MainWindowFixture main;
        UpdateFixture update(*m_maker);
        update.offerUpdate(update.installerOffer());
        frmMain& window = main.window();
        window.addFileToList(main.files.createFile(QStringLiteral("x.txt")));
        // The pending name is what makes closing ask a question at all.
        main.applyAction([](const QString& name) { return u'_' + name; });
        QAction* command = main.item(QStringLiteral("mnuUpdate"));
        QVERIFY(command->isEnabled());

        ScriptedPrompt prompt({answer});
        // The last function restricts the answer to the dialog in its results state, where the
        // update button can be used.
        ModalAnswer results(
            "frmAutoUpdate",
            [](QWidget* dialog) {
                QTest::mouseClick(
                    dynamic_cast<Form*>(dialog)->controls().get<QPushButton>(u"cmdUpdate"), Qt::LeftButton);
            },
            [](QWidget* dialog) { return dynamic_cast<Form*>(dialog)->tag() == u"ShowResults"; });
        command->trigger();

        QVERIFY(results.answered());
        QCOMPARE(prompt.askedTexts(),
            QStringList {QStringLiteral("Some files have new names. Do you want to rename them now?")});
        // After a close the window reference above is dead, so the open form is looked up afresh.
        QCOMPARE(FormLoader::loaded<frmMain>() == nullptr, closed);
        if (closed) {
            QTRY_VERIFY(QFile::exists(update.marker()));
        } else {
            // A start that must not happen cannot be awaited, so a wrongly started installer gets
            // a moment to leave its marker.
            QTest::qWait(200);
            QVERIFY(!QFile::exists(update.marker()));
            QCOMPARE(main.newNames(), QStringList {QStringLiteral("_x.txt")});
        }
        QVERIFY(main.renameRuns.empty());
    }

private:
    std::unique_ptr<TestSigner> m_maker;
};

QTEST_MAIN(TestFrmMainUpdate)
#include "test_frmMain_update.moc"
