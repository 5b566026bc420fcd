/*
 * Tests applyReplace and applyInsert, which change the part of a name before its extension. The
 * helpers build requests, and a data row applies one request to a single listed name and compares
 * the new name. Inserted text is put between two IntChar markers; the action turns a marker into
 * the separator where it stands between texts and drops it at the ends of the name. Placeholders
 * such as Blank are resolved in the same run, and positions count whole characters, not UTF-16
 * units.
 */
#include <QTest>

#include "app/AppState.h"
#include "engine/ApplyFixture.h"
#include "engine/apply_text_actions.h"
#include "support/TableRow.h"

using namespace kalvo;
using kalvo::test::addRow;
using kalvo::test::fillRows;
using kalvo::test::newNames;
using kalvo::test::RecordingWindow;

namespace {

// No such folder is needed, since the actions change names in the list. The rows with EXIF
// placeholders count on there being no picture to read.
const QString Folder = QStringLiteral("/nowhere/");

// Markers on both sides leave it to the action where a separator is due: X put at 3 in abcdef
// becomes abc, marker, X, marker, def and then abc-X-def.
QString wrapped(const QString& piece)
{
    return QStringLiteral("<IntChar>") + piece + QStringLiteral("<IntChar>");
}

ReplaceRequest replaceText(const QString& find, const QString& replacement, ReplaceMode mode)
{
    ReplaceRequest request;
    request.find = find;
    request.replacement = replacement;
    request.mode = mode;
    return request;
}

// The value a is stored as the first position and as both counts, so one helper serves all three
// kinds of position. The value b is only the end of a range; count rows pass 0.
ReplaceRequest replacePositions(ReplacePositions positions, int a, int b, const QString& replacement)
{
    ReplaceRequest request;
    request.mode = ReplaceMode::Positions;
    request.positions = positions;
    request.replacement = replacement;
    request.first = a;
    request.last = b;
    request.countFirst = a;
    request.countLast = a;
    return request;
}

// Position and fromEnd matter for AtPosition; the rows for AtStart and AtEnd leave them at their
// defaults.
InsertRequest insertAt(
    InsertMode mode, const QString& piece, const QString& separator, int position = 0, bool fromEnd = false)
{
    InsertRequest request;
    request.mode = mode;
    request.text = wrapped(piece);
    request.separator = separator;
    request.position = position;
    request.fromEnd = fromEnd;
    return request;
}

InsertRequest insertAround(InsertMode mode, CharacterClass cls, bool onlyOnce, const QString& piece)
{
    // With an empty separator the markers vanish, so the piece stands directly against its
    // neighbours.
    InsertRequest request = insertAt(mode, piece, QString());
    // The enum value is the index into the class flags, so CharacterClass and that array have to
    // stay in step.
    request.classes[std::size_t(cls)] = true;
    request.onlyOnce = onlyOnce;
    return request;
}

} // namespace

Q_DECLARE_METATYPE(ReplaceRequest)
Q_DECLARE_METATYPE(InsertRequest)

// The replace and insert actions on the name part of each row.
class TestApplyTextActions final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        // Assigned after the reset so that it cannot undo them. These sets decide what counts as
        // an upper letter, a lower letter or a digit when text is inserted around a class.
        appState().strUpperLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ");
        appState().strLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß");
        appState().strDigits = QStringLiteral("0123456789");
    }

    void replaceChangesTheNamePart_data()
    {
        QTest::addColumn<ReplaceRequest>("request");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const auto text = ReplaceMode::Text;
        addRow("text/every occurrence, extension untouched", replaceText("a", "o", text),
            QString("Banana.txt"), QString("Bonono.txt"));
        addRow("text/case-sensitive", replaceText("A", "o", text), QString("banana"), QString("banana"));
        // The replacement would leave an empty name part, so the old name is kept.
        addRow("text/whole name part stays", replaceText("abc", "", text), QString("abc.txt"),
            QString("abc.txt"));
        addRow("text/blank placeholder expands", replaceText("_", "<Blank>", text), QString("a_b"),
            QString("a b"));
        addRow("first/removed", replacePositions(ReplacePositions::FirstCount, 3, 0, ""),
            QString("abcdef.txt"), QString("def.txt"));
        // Seven covers all six characters, and with nothing to put in their place the name stays
        // as it is.
        addRow("first/beyond the name", replacePositions(ReplacePositions::FirstCount, 7, 0, ""),
            QString("abcdef.txt"), QString("abcdef.txt"));
        // One X stands for the whole stretch "ef", not one for each character.
        addRow("last/replaced", replacePositions(ReplacePositions::LastCount, 2, 0, "X"), QString("abcdef"),
            QString("abcdX"));
        // 5 to 2 is read as 2 to 5, counted from 1 with both ends included: bcde becomes a single
        // "-".
        addRow("range/backwards is put in order", replacePositions(ReplacePositions::Range, 5, 2, "-"),
            QString("abcdef"), QString("a-f"));
        // Nothing lies at 9 to 12, so the replacement goes to the end of the name part, before
        // ".d".
        addRow("range/start beyond the end appends", replacePositions(ReplacePositions::Range, 9, 12, "-"),
            QString("abc.d"), QString("abc-.d"));
        // In the set modes the find text is a list of single characters, not a text to look for: 0
        // and 1 are each removed.
        addRow("set/digits removed", replaceText("0123456789", "", ReplaceMode::CharactersInSet),
            QString("track01.mp3"), QString("track.mp3"));
        addRow("set/nothing would be left", replaceText("0123456789", "", ReplaceMode::CharactersInSet),
            QString("2004.mp3"), QString("2004.mp3"));
        // Each character outside the set is replaced on its own, so ab gives two underscores.
        addRow("not in set/replaced", replaceText("0123456789", "_", ReplaceMode::CharactersNotInSet),
            QString("ab12"), QString("__12"));
        // A character outside the basic plane counts once, wherever it stands.
        const QString smile = QStringLiteral("\U0001F600");
        addRow("emoji/first character removed", replacePositions(ReplacePositions::FirstCount, 1, 0, ""),
            smile + "abc.txt", QString("abc.txt"));
        // The letter a and the emoji are three UTF-16 units; cutting after two would leave half a
        // pair in front of bc.
        addRow("emoji/first two end right after it", replacePositions(ReplacePositions::FirstCount, 2, 0, ""),
            "a" + smile + "bc", QString("bc"));
        addRow("emoji/last character replaced", replacePositions(ReplacePositions::LastCount, 1, 0, "X"),
            "abc" + smile + ".txt", QString("abcX.txt"));
        // Three characters in four units. The whole name may be replaced here because X keeps the
        // name part from being empty.
        addRow("emoji/last three are the whole name",
            replacePositions(ReplacePositions::LastCount, 3, 0, "X"), "ab" + smile, QString("X"));
        addRow("emoji/range of the pair alone", replacePositions(ReplacePositions::Range, 2, 2, "-"),
            "a" + smile + "b", QString("a-b"));
        addRow("emoji/range right after the pair", replacePositions(ReplacePositions::Range, 3, 3, "-"),
            smile + "ab.txt", smile + "a-.txt");
        addRow("emoji/set replaces each pair once", replaceText(smile, "_", ReplaceMode::CharactersInSet),
            "a" + smile + "b" + smile + ".txt", QString("a_b_.txt"));
        // U+1F601 shares its first half with U+1F600.
        addRow("emoji/a pair sharing a half with the set stays",
            replaceText(smile, "_", ReplaceMode::CharactersInSet), QStringLiteral("\U0001F601") + smile,
            QStringLiteral("\U0001F601_"));
        // U+10400 is stored as two units and is not in the set, yet it gives one underscore.
        addRow("emoji/not in the set replaced once", replaceText("ab", "_", ReplaceMode::CharactersNotInSet),
            "a\U00010400b", QString("a_b"));
        // An earlier action's placeholder is resolved even when nothing was replaced.
        addRow("text/earlier placeholder resolved", replaceText("q", "z", text), QString("a<Blank>b.txt"),
            QString("a b.txt"));
    }
    void replaceChangesTheNamePart()
    {
        QFETCH(ReplaceRequest, request);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        FileListStore store;
        fillRows(store, Folder, {name});
        RecordingWindow window;
        applyReplace(store, ApplyScope::All, request, window.environment());
        QCOMPARE(store.row(0).newName(), expected);
        // The preview is refreshed once per run, also when the name did not change.
        QCOMPARE(window.refreshes, 1);
    }

    void insertPutsThePieceInPlace_data()
    {
        QTest::addColumn<InsertRequest>("request");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const auto at = InsertMode::AtPosition;
        addRow("position/inside", insertAt(at, "X", "-", 3), QString("abcdef.txt"), QString("abc-X-def.txt"));
        // No text stands before the first marker, so it gives no separator; the one after X does.
        addRow("position/start drops the leading marker", insertAt(at, "X", "-", 0), QString("abcdef"),
            QString("X-abcdef"));
        // Ten from the end of a name of three characters is held at the start.
        addRow("position/from the end beyond the start", insertAt(at, "X", "", 10, true), QString("abc"),
            QString("Xabc"));
        // Held at the end of the name part. The marker after X has only the extension behind it
        // and is dropped.
        addRow(
            "position/beyond the end", insertAt(at, "X", "_", 9), QString("abc.txt"), QString("abc_X.txt"));
        addRow("end/no separator", insertAt(InsertMode::AtEnd, "X", ""), QString("abc"), QString("abcX"));
        addRow("start/separator", insertAt(InsertMode::AtStart, "X", " - "), QString("N.txt"),
            QString("X - N.txt"));
        // With onlyOnce, a run of neighbours of the class gets one piece. The capitals here stand
        // alone, so each gets its own.
        addRow("before/upper, once",
            insertAround(InsertMode::BeforeClass, CharacterClass::UpperLetters, true, "_"),
            QString("MyFileName"), QString("_My_File_Name"));
        // Without onlyOnce, A and B get a piece each; with it the result would be _ABc.
        addRow("before/upper, every",
            insertAround(InsertMode::BeforeClass, CharacterClass::UpperLetters, false, "_"), QString("ABc"),
            QString("_A_Bc"));
        // The piece goes after the whole run 12, not after its 1, and again after 3.
        addRow("after/digits, once", insertAround(InsertMode::AfterClass, CharacterClass::Digits, true, "_"),
            QString("a12b3"), QString("a12_b3_"));
        // Other takes characters that are in none of the configured sets, but not blanks, so only
        // the hyphen gets the piece.
        addRow("before/other skips blanks",
            insertAround(InsertMode::BeforeClass, CharacterClass::Other, false, "_"), QString("a b-c"),
            QString("a b_-c"));
        // The letters ä and ö count as lower case because init() lists them in strLetters. They
        // form one run, so the piece goes in once, before ä.
        addRow("before/lower takes the configured umlauts",
            insertAround(InsertMode::BeforeClass, CharacterClass::LowerLetters, true, "_"), QString("ÄÖäöX"),
            QString("ÄÖ_äöX"));
        // A character outside the basic plane is one character: nothing goes between its halves.
        addRow("after/other keeps a pair whole",
            insertAround(InsertMode::AfterClass, CharacterClass::Other, false, "+"), QString("a\U0001F600"),
            QString("a\U0001F600+"));
        addRow("emoji/position counts the pair once", insertAt(at, "X", "", 2), QString("\U0001F600abc"),
            QString("\U0001F600aXbc"));
        addRow("emoji/position from the end before the pair", insertAt(at, "X", "", 1, true),
            QString("ab\U0001F600"), QString("abX\U0001F600"));
        // There is no EXIF date, so the placeholder becomes empty. With nothing between them both
        // markers go, and no separator is left between ab and cd.
        addRow("placeholder/empty value leaves no separator", insertAt(at, "<DT(E,yyyy)>", " - ", 2),
            QString("abcd.txt"), QString("abcd.txt"));
        // An empty piece at the end leaves no trailing separator either.
        addRow("placeholder/EXIF size without data", insertAt(InsertMode::AtEnd, "<EXIF_ImageWH>", " - "),
            QString("abcd.txt"), QString("abcd.txt"));
        addRow("blank placeholder inserts a blank", insertAt(at, "<Blank>", "", 2), QString("abcd"),
            QString("ab cd"));
        addRow("typed x stays", insertAt(at, "x", "-", 2), QString("abcd"), QString("ab-x-cd"));
        // The cast gives a value outside the enum, which must add neither the piece nor a
        // separator.
        addRow("unknown mode leaves the name", insertAt(InsertMode(9), "X", "-"), QString("abc"),
            QString("abc"));
    }
    void insertPutsThePieceInPlace()
    {
        QFETCH(InsertRequest, request);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        FileListStore store;
        fillRows(store, Folder, {name});
        // No environment is passed, so the action has to work with its default one.
        applyInsert(store, ApplyScope::All, request);
        QCOMPARE(store.row(0).newName(), expected);
    }

    void insertYieldsPerRowInScopeAndRefreshesOnce()
    {
        FileListStore store;
        fillRows(store, Folder, {"a.txt", "b.txt", "c.txt"});
        store.setSelected(1, true);
        RecordingWindow window;
        // A copy of the window's environment, so that a yield counter can be added while refreshes
        // are still counted by the window.
        ApplyEnvironment environment = window.environment();
        int yields = 0;
        environment.yieldToEvents = [&] { ++yields; };
        // The Path placeholder gives the folder without its slashes, here "nowhere".
        applyInsert(store, ApplyScope::Unselected, insertAt(InsertMode::AtStart, "<Path>", "_"), environment);
        QCOMPARE(newNames(store), (QStringList {"nowhere_a.txt", "b.txt", "nowhere_c.txt"}));
        // One yield for a.txt and one for c.txt: the selected b.txt is out of scope and causes
        // none.
        QCOMPARE(yields, 2);
        QCOMPARE(window.refreshes, 1);
    }
};

QTEST_GUILESS_MAIN(TestApplyTextActions)
#include "test_apply_text_actions.moc"
