#include <QTest>

#include "app/AppState.h"
#include "app/settings_update.h"
#include "platform/ini_file.h"
#include "platform/text_codec.h"
#include "support/TestDir.h"

using namespace kalvo;

class TestSettingsUpdate final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        clearIniCache();
        QVERIFY(m_dir.emplace().isValid());
        QVERIFY(QDir().mkpath(m_dir->filePath("app")));
        QVERIFY(QDir().mkpath(m_dir->filePath("data")));
        appState().strAppPath = m_dir->filePath("app/");
        appState().strDataPath = m_dir->filePath("data/");
        appState().strSettingsFile = m_dir->filePath("data/settings.zqp");
    }

    void appliesTheUpdateFile_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("update");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("versions equal/only tidied")
            << QByteArray("[Main]\nVersion=2\n[Settings]\nx=<<DELETE>>\nlng=English\n")
            << QByteArray("[Main]\nVersion=2\n[Add]\nA1=Settings|new|1\n[Del]\nD1=Settings|lng\n")
            << QByteArray("[Main]\nVersion=2\n\n[Settings]\nlng=English\n");
        QTest::newRow("versions equal/both missing")
            << QByteArray("[Settings]\nlng=English\n") << QByteArray("[Add]\nA1=Settings|new|1\n")
            << QByteArray("[Settings]\nlng=English\n");
        QTest::newRow("versions/compared with case")
            << QByteArray("[Main]\nVersion=a\n") << QByteArray("[Main]\nVersion=A\n")
            << QByteArray("[Main]\nVersion=A\n");
        QTest::newRow("add/fills missing and empty keys, keeps values")
            << QByteArray("[Main]\nVersion=1\n[Settings]\nsavset=0\nlng=\n")
            << QByteArray("[Main]\nVersion=2\n[Add]\nA1=Settings|savset|1\nA2=settings|LNG|English\n"
                          "A3=Dialogs|BackColor|255\n")
            << QByteArray(
                   "[Main]\nVersion=2\n\n[Settings]\nsavset=0\nlng=English\n\n[Dialogs]\nBackColor=255\n");
        QTest::newRow("copy/moves the value over the target")
            << QByteArray("[Main]\nVersion=1\n[Old]\nk=moved\n[New]\nk2=old\n")
            << QByteArray("[Main]\nVersion=2\n[Copy]\nC1=Old|k|New|k2\n")
            << QByteArray("[Main]\nVersion=2\n\n[Old]\n\n[New]\nk2=moved\n");
        QTest::newRow("copy/source without value does nothing")
            << QByteArray("[Main]\nVersion=1\n[Old]\nk=\n[New]\nk2=old\n")
            << QByteArray("[Main]\nVersion=2\n[Copy]\nC1=Old|k|New|k2\nC2=Old|gone|New|k2\n")
            << QByteArray("[Main]\nVersion=2\n\n[Old]\nk=\n\n[New]\nk2=old\n");
        QTest::newRow("copy/onto itself keeps the key")
            << QByteArray("[Main]\nVersion=1\n[Old]\nk=kept\n")
            << QByteArray("[Main]\nVersion=2\n[Copy]\nC1=Old|k|old|K\n")
            << QByteArray("[Main]\nVersion=2\n\n[Old]\nk=kept\n");
        QTest::newRow("del/removes the key")
            << QByteArray("[Main]\nVersion=1\n[Settings]\nlng=English\nsavset=1\n")
            << QByteArray("[Main]\nVersion=2\n[Del]\nD1=Settings|lng\nD2=Settings|missing\n")
            << QByteArray("[Main]\nVersion=2\n\n[Settings]\nsavset=1\n");
        QTest::newRow("malformed/entries skipped, later ones applied")
            << QByteArray("[Main]\nVersion=1\n[S]\na=1\nb=2\n")
            << QByteArray("[Main]\nVersion=2\n[Add]\nA1=S|only\nA2=|k|v\nA3=S|c|3\n[Copy]\nC1=S|a|T\n"
                          "[Del]\nD1=S\nD2=S|b\n")
            << QByteArray("[Main]\nVersion=2\n\n[S]\na=1\nc=3\n");
        QTest::newRow("lists/end at the first gap")
            << QByteArray("[Main]\nVersion=1\n")
            << QByteArray("[Main]\nVersion=2\n[Add]\nA1=S|a|1\nA2=\nA3=S|c|3\n[Del]\nD2=Main|Version\n")
            << QByteArray("[Main]\nVersion=2\n\n[S]\na=1\n");
        QTest::newRow("first run/no settings file")
            << QByteArray() << QByteArray("[Main]\nVersion=1\n[Add]\nA1=Settings|savset|1\n")
            << QByteArray("[Settings]\nsavset=1\n\n[Main]\nVersion=1\n");
    }

    void appliesTheUpdateFile()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, update);
        QFETCH(QByteArray, expected);
        if (!settings.isNull())
            m_dir->createFile("data/settings.zqp", settings);
        m_dir->createFile("app/update.zqp", update);
        applySettingsUpdate();
        QCOMPARE(splitLines(decodeText(m_dir->read("data/settings.zqp"))),
            splitLines(QString::fromUtf8(expected)));
        QVERIFY(!QFile::exists(m_dir->filePath("app/update.zqp")));
        QCOMPARE(QDir(m_dir->filePath("data")).entryList(QDir::Files | QDir::Hidden),
            QStringList {"settings.zqp"});
    }

    void withoutAnUpdateFileNothingHappens()
    {
        const QByteArray settings = "[Main]\nVersion=1\n[A]\nk=<<DELETE>>\n";
        m_dir->createFile("data/settings.zqp", settings);
        applySettingsUpdate();
        QCOMPARE(m_dir->read("data/settings.zqp"), settings);
    }

    void anUpdateFileLeftBehindIsNotAppliedTwice()
    {
        m_dir->createFile("data/settings.zqp", "[Main]\nVersion=1\n[S]\nn=1\n");
        const QByteArray update = "[Main]\nVersion=2\n[Copy]\nC1=S|n|T|n\n";
        m_dir->createFile("app/update.zqp", update);
        applySettingsUpdate();
        // The user sets the moved key again; an update file that could not be deleted
        // comes back with the same version and must not move it a second time.
        m_dir->createFile("data/settings.zqp", "[Main]\nVersion=2\n[S]\nn=user\n");
        m_dir->createFile("app/update.zqp", update);
        applySettingsUpdate();
        QCOMPARE(splitLines(decodeText(m_dir->read("data/settings.zqp"))),
            QStringList({"[Main]", "Version=2", "", "[S]", "n=user"}));
    }

private:
    std::optional<test::TestDir> m_dir;
};

QTEST_GUILESS_MAIN(TestSettingsUpdate)
#include "test_settings_update.moc"
