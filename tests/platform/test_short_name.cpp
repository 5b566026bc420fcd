/*
 * Checks the short aliases derived from long file names, first as a function of a name and its
 * neighbours' names, then for files on disk. The data function fills a table with name, folder and
 * expected alias, and Qt Test runs the slot of the same name once per row. The disk test creates
 * real files, since there the neighbours come from the folder itself.
 */
#include <QTest>

#include "platform/short_name.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using kalvo::test::addRow;
using kalvo::test::TestDir;

class TestShortName final : public QObject {
    Q_OBJECT

private slots:
    void aliasesFollowTheEightThreeRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("folder");
        QTest::addColumn<QString>("expected");
        addRow("fits/upper-cased", QString("readme.txt"), QStringList {}, QString("README.TXT"));
        addRow("fits/no extension", QString("Makefile"), QStringList {}, QString("MAKEFILE"));
        addRow(
            "long/six and a number", QString("Holiday photos.jpeg"), QStringList {}, QString("HOLIDA~1.JPE"));
        // The last dot alone starts the extension: "archive.tar" loses its dot and is cut to
        // ARCHIV.
        addRow("long/dots dropped", QString("archive.tar.gz"), QStringList {}, QString("ARCHIV~1.GZ"));
        addRow("leading dot", QString(".htaccess"), QStringList {}, QString("HTACCE~1"));
        addRow("characters/replaced", QString("a+b,c;d=e[f].txt"), QStringList {}, QString("A_B_C_~1.TXT"));
        addRow("characters/accents", QString("Été à Paris.txt"), QStringList {}, QString("ETEAPA~1.TXT"));
        addRow("characters/no ASCII form", QString("日本語.txt"), QStringList {}, QString("___~1.TXT"));
        // The neighbour is listed by its long name, yet the HOLIDA~1.JPG it stands for counts as
        // taken.
        addRow("taken/number raised", QString("Holiday photos 2.jpg"), QStringList {"Holiday photos 1.jpg"},
            QString("HOLIDA~2.JPG"));
        addRow("taken/by a name that fits", QString("Holiday photos.jpg"), QStringList {"HOLIDA~1.JPG"},
            QString("HOLIDA~2.JPG"));
        // Nine neighbours use up ~1 to ~9. The three characters of ~10 leave five of the eight for
        // the name: LONGN.
        addRow("taken/ten and more", QString("longname-z.txt"),
            QStringList {"longname-a.txt", "longname-b.txt", "longname-c.txt", "longname-d.txt",
                "longname-e.txt", "longname-f.txt", "longname-g.txt", "longname-h.txt", "longname-i.txt"},
            QString("LONGN~10.TXT"));
        // A name that fits still needs a number when a neighbour differs from it only in case.
        addRow("fits/case twin", QString("readme.txt"), QStringList {"README.TXT"}, QString("README~1.TXT"));
    }
    void aliasesFollowTheEightThreeRules()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, folder);
        QFETCH(QString, expected);
        QCOMPARE(shortNameAlias(name, folder), expected);
    }

    void filesAreLookedUpInTheirFolder()
    {
        TestDir dir;
        dir.createFile("Quarterly report 1.txt");
        const QString second = dir.createFile("Quarterly report 2.txt");
        QCOMPARE(*getShortName(second), QString("QUARTE~2.TXT"));
        QVERIFY(!getShortName(dir.filePath("missing.txt")).ok());
        QVERIFY(!QFileInfo::exists(dir.filePath("missing.txt")));
    }
};

QTEST_GUILESS_MAIN(TestShortName)
#include "test_short_name.moc"
