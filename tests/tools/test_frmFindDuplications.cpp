#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "app/startup.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedPrompt.h"
#include "tools/frmFindDuplications.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// A main window listing files of the given names and contents.
struct DuplicatesFixture : MainWindowFixture {
    explicit DuplicatesFixture(const QList<QPair<QString, QByteArray>>& contents)
    {
        // Screenshots for a look at the window: KALVO_GRAB_DIR names their folder, and
        // KALVO_GRAB_LANGUAGE a language file of the program's resources.
        const QString language = qEnvironmentVariable("KALVO_GRAB_LANGUAGE");
        if (!language.isEmpty())
            appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language;
        QStringList paths;
        for (const auto& [name, bytes] : contents)
            paths.append(files.createFile(name, bytes));
        processCommandArguments(commandArguments(paths), programStartupServices());
        window().refreshPreview();
    }

    QStringList keys() const
    {
        QStringList list;
        for (int i = 0; i < window().store().rowCount(); ++i)
            list.append(window().store().row(i).key().mid(files.path().size()));
        list.sort();
        return list;
    }
};

void grab(QWidget* window, const char* name)
{
    const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR");
    if (!folder.isEmpty())
        window->grab().save(
            QStringLiteral("%1/%2-%3.png")
                .arg(folder, QString::fromLatin1(name), QFileInfo(appState().strLngFile).baseName()));
}

template<typename Control> Control* control(QWidget* window, const char* name)
{
    return qobject_cast<Control*>(dynamic_cast<Form*>(window)->controls().find(QString::fromLatin1(name)));
}

QTreeWidget* resultTree(QWidget* window)
{
    return control<QTreeWidget>(window, "tvwIdentical");
}

// Answers the window once its search has ended and the groups show.
struct ResultAnswer : ModalAnswer {
    explicit ResultAnswer(std::function<void(QWidget*)> script)
        : ModalAnswer("frmFindDuplications", std::move(script),
            [](QWidget* window) { return control<QFrame>(window, "fraMain")->isVisible(); })
    { }
};

const QList<QPair<QString, QByteArray>> TwoGroups {{"a.txt", "same"}, {"b.txt", "same"}, {"c.txt", "ELSE"},
    {"d.jpg", "larger file"}, {"e.jpg", "larger file"}};

} // namespace

class TestFrmFindDuplications final : public QObject {
    Q_OBJECT

private slots:
    void marksGroupsAndRemovesTheMarkedRows()
    {
        DuplicatesFixture fixture(TwoGroups);
        QStringList groupTexts;
        QStringList firstGroup;
        ResultAnswer answer([&](QWidget* window) {
            grab(window, "frmFindDuplications");
            QTreeWidget* tree = resultTree(window);
            for (int g = 0; g < tree->topLevelItemCount(); ++g)
                groupTexts.append(tree->topLevelItem(g)->text(0));
            QTreeWidgetItem* larger = tree->topLevelItem(0);
            for (int i = 0; i < larger->childCount(); ++i)
                firstGroup.append(QFileInfo(larger->child(i)->text(0)).fileName());
            larger->setCheckState(0, Qt::Checked);
            QCOMPARE(larger->child(1)->checkState(0), Qt::Checked);
            larger->child(1)->setCheckState(0, Qt::Unchecked);
            QCOMPARE(larger->checkState(0), Qt::Unchecked);
            tree->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
            tree->topLevelItem(1)->child(1)->setCheckState(0, Qt::Checked);
            QCOMPARE(tree->topLevelItem(1)->checkState(0), Qt::Checked);
            control<QRadioButton>(window, "optRemoveMarked")->setChecked(true);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuFindDuplications")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(groupTexts, (QStringList {"Group 1: 2 identical files", "Group 2: 2 identical files"}));
        QCOMPARE(firstGroup, (QStringList {"e.jpg", "d.jpg"}));
        QCOMPARE(fixture.keys(), (QStringList {"c.txt", "d.jpg"}));
        QCOMPARE(fixture.files.entries().size(), 5);
        QVERIFY(!FormLoader::loaded<frmFindDuplications>());
    }

    void aRefusedDeletionKeepsFilesAndRows()
    {
        DuplicatesFixture fixture(TwoGroups);
        ScriptedPrompt prompt({PromptAnswer::No});
        ResultAnswer answer([&](QWidget* window) {
            resultTree(window)->topLevelItem(0)->setCheckState(0, Qt::Checked);
            control<QRadioButton>(window, "optDeleteMarked")->setChecked(true);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuFindDuplications")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QCOMPARE(fixture.keys().size(), 5);
        QCOMPARE(fixture.files.entries().size(), 5);
    }

    void deletedFilesGoToTheTrashAndLeaveTheList()
    {
        DuplicatesFixture fixture(TwoGroups);
        ScriptedPrompt prompt({PromptAnswer::Yes});
        ResultAnswer answer([&](QWidget* window) {
            resultTree(window)->topLevelItem(1)->child(1)->setCheckState(0, Qt::Checked);
            control<QRadioButton>(window, "optDeleteMarked")->setChecked(true);
            control<QPushButton>(window, "cmdOK")->click();
        });
        fixture.item("mnuFindDuplications")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(fixture.keys(), (QStringList {"b.txt", "c.txt", "d.jpg", "e.jpg"}));
        QCOMPARE(fixture.files.entries(), (QStringList {"b.txt", "c.txt", "d.jpg", "e.jpg"}));
    }

    void withoutDuplicatesInTheScopeItSaysSoAndCloses()
    {
        DuplicatesFixture fixture(TwoGroups);
        ScriptedPrompt prompt;
        // Only a.txt and c.txt are selected: b.txt, a's twin, is not compared.
        FileListStore& store = fixture.window().store();
        for (int i = 0; i < store.rowCount(); ++i) {
            const QString name = QFileInfo(store.row(i).key()).fileName();
            store.setSelected(i, name == u"a.txt" || name == u"c.txt");
        }
        fixture.window().controls().get<QComboBox>(QStringLiteral("lstApplyTo"))->setCurrentIndex(1);
        fixture.item("mnuFindDuplications")->trigger();
        QTRY_COMPARE(prompt.asked.size(), std::size_t(1));
        QCOMPARE(prompt.asked.front().title, QString("Search finished"));
        QTRY_VERIFY(!FormLoader::loaded<frmFindDuplications>());
        QCOMPARE(fixture.keys().size(), 5);
    }
};

QTEST_MAIN(TestFrmFindDuplications)
#include "test_frmFindDuplications.moc"
