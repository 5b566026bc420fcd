/*
 * Checks the order in which readFolderEntries lists files by name. A row holds the expected order,
 * the files are created the other way round, and the listing must match the row exactly.
 */
#include <QTest>

#include "platform/folder_entries.h"
#include "support/TestDir.h"

using namespace kalvo;
using namespace kalvo::test;

class TestFolderEntries final : public QObject {
    Q_OBJECT

private slots:
    void sortsNamesWithoutRegardToCase_data()
    {
        QTest::addColumn<QStringList>("names");
        // Each list in the order expected; the files are made in the reverse order.
        QTest::newRow("punctuation between the cases") << QStringList {"[x", "_x", "a", "B", "c"};
        // Names equal but for case are ordered by their characters, where "E" comes before "e".
        QTest::newRow("case-only twins, upper case first") << QStringList {"README", "ReadMe", "readme"};
        QTest::newRow("shorter name first") << QStringList {"ab", "Abc", "abd"};
        // Digits compare as characters, not as numbers: "-10" precedes "-2" because "1" is below
        // "2".
        QTest::newRow("long names alike in their first eight letters")
            << QStringList {"document", "document-10.txt", "Document-2.txt", "document-2.TXT"};
        QTest::newRow("digits before letters") << QStringList {"file10", "file9", "fileA"};
        QTest::newRow("letters beyond ASCII by their folding")
            << QStringList {"zz", "\u00c4rger", "\u00e4rmel", "\u00e9to", "\u00c9t\u00e9"};
        QTest::newRow("Kelvin sign folds to k") << QStringList {"ka", "\u212ab", "kc"};
    }

    void sortsNamesWithoutRegardToCase()
    {
        QFETCH(QStringList, names);
        TestDir dir;
        // Creating in reverse keeps a listing in creation order from passing unsorted.
        for (auto name = names.crbegin(); name != names.crend(); ++name)
            dir.createFile(*name);
        QCOMPARE(readFolderEntries(dir.path(), EntryOrder::ByName).files, names);
    }
};

QTEST_GUILESS_MAIN(TestFolderEntries)
#include "test_folder_entries.moc"
