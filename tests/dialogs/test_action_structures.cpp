/*
 * Checks the string functions behind the action dialogs: cleaning a typed extension, building the
 * structure text of the extension and case actions, and cutting two labels out of a caption. The
 * table-driven tests come in pairs, where the _data slot fills rows and the slot of the same name
 * fetches the columns by name, so both must agree on column names and types. Enum arguments travel
 * through the tables as plain ints and are cast at the call. The tests share no state and need no
 * GUI application.
 */
#include <QTest>

#include "dialogs/action_structures.h"

using namespace kalvo;

class TestActionStructures final : public QObject {
    Q_OBJECT

private slots:
    void extensionTextLosesBlanksAndLeadingDots_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("plain") << "htm"
                               << "htm";
        QTest::newRow("dots and blanks/both ends") << " ..htm "
                                                   << "htm";
        // Only dots ahead of the first other character go; a dot further in is part of the
        // extension.
        QTest::newRow("inner dot stays") << ".tar.gz"
                                         << "tar.gz";
        QTest::newRow("trailing dot stays") << "htm."
                                            << "htm.";
        QTest::newRow("only dots") << "..."
                                   << "";
        // Blanks are cut before the dots and not again afterwards, so the blank that the dot was
        // hiding survives.
        QTest::newRow("blank after the dots stays") << ". htm"
                                                    << " htm";
        // Only the space character counts as a blank here. QString::trimmed would also remove the
        // tab and fail this row.
        QTest::newRow("tab is no blank") << "\thtm"
                                         << "\thtm";
    }

    void extensionTextLosesBlanksAndLeadingDots()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanExtensionText(typed), cleaned);
    }

    void extensionStructureFollowsTheChoice_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("keepOld");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("structure");
        QTest::newRow("remove") << 2 << false << "htm"
                                << "<Name>";
        // Keeping the old extension has a meaning only together with a new one; with choice 2 the
        // flag changes nothing.
        QTest::newRow("remove/keep ignored") << 2 << true << "htm"
                                             << "<Name>";
        QTest::newRow("new") << 1 << false << "htm"
                             << "<Name>.htm";
        QTest::newRow("new/keep old") << 1 << true << "htm"
                                      << "<Name>.<Ext>.htm";
        // An empty extension brings no dot of its own, so the result is "<Name>" and not
        // "<Name>.".
        QTest::newRow("new/empty") << 1 << false << ""
                                   << "<Name>";
        QTest::newRow("new/empty, keep old") << 1 << true << ""
                                             << "<Name>.<Ext>";
    }

    void extensionStructureFollowsTheChoice()
    {
        QFETCH(int, choice);
        QFETCH(bool, keepOld);
        QFETCH(QString, extension);
        QFETCH(QString, structure);
        QCOMPARE(extensionStructure(static_cast<ExtensionChoice>(choice), keepOld, extension), structure);
    }

    void caseStructureTagsEachPartByItself_data()
    {
        // The option goes through caseCode to become a tag such as UC. Target 1 is the name, 2 the
        // extension and 3 both.
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("structure");
        QTest::newRow("upper/name") << 3 << 1 << "<UC><NAME></UC><.EXT>";
        QTest::newRow("upper/extension") << 3 << 2 << "<NAME><UC><.EXT></UC>";
        // With both parts chosen, each gets its own pair of tags instead of one pair around the
        // two.
        QTest::newRow("upper/both") << 3 << 3 << "<UC><NAME></UC><UC><.EXT></UC>";
        QTest::newRow("first letter/name") << 1 << 1 << "<1C><NAME></1C><.EXT>";
        QTest::newRow("words/both") << 2 << 3 << "<WC><NAME></WC><WC><.EXT></WC>";
        QTest::newRow("lower/extension") << 4 << 2 << "<NAME><LC><.EXT></LC>";
        QTest::newRow("swap/name") << 5 << 1 << "<SC><NAME></SC><.EXT>";
    }

    void caseStructureTagsEachPartByItself()
    {
        QFETCH(int, option);
        QFETCH(int, target);
        QFETCH(QString, structure);
        QCOMPARE(caseStructure(caseCode(option), static_cast<CaseTarget>(target)), structure);
    }

    // Valid options run from 1 to 5, so 0 and 6 are the nearest values outside on either side.
    void caseCodeOutsideTheOptionsIsEmpty()
    {
        QCOMPARE(caseCode(0), QString());
        QCOMPARE(caseCode(6), QString());
    }

    void prefixSuffixLabelsComeFromTheCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        // The slash ends the first word and the next blank ends the second; each word then gets a
        // colon.
        QTest::newRow("english") << "Prefix/Suffix insert (all files)"
                                 << "Prefix:"
                                 << "Suffix:";
        QTest::newRow("german") << "Präfix/Suffix einfügen (alle Dateien)"
                                << "Präfix:"
                                << "Suffix:";
        QTest::newRow("no slash") << "Add text (all files)"
                                  << ""
                                  << "";
        // The first blank, at index 3, comes before the slash at index 7, so no label is taken.
        QTest::newRow("blank before slash") << "Add pre/suffix now"
                                            << ""
                                            << "";
        // Without a blank nothing marks the end of the second word, and both labels stay empty.
        QTest::newRow("no blank") << "Prefix/Suffix"
                                  << ""
                                  << "";
        // The second word would be empty here, and that drops the first label as well.
        QTest::newRow("blank right after slash") << "Prefix/ Suffix"
                                                 << ""
                                                 << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void prefixSuffixLabelsComeFromTheCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        const PrefixSuffixLabels labels = prefixSuffixLabels(caption);
        QCOMPARE(labels.prefix, prefix);
        QCOMPARE(labels.suffix, suffix);
    }
};

QTEST_GUILESS_MAIN(TestActionStructures)
#include "test_action_structures.moc"
