// Measures the replace, insert, numbering and shortening actions over 100,000 rows
// (KALVO_BENCH_ROWS), each with the preview refresh that ends it and the list model listening,
// beside the text tool that does the same to a file of the same names (sed, awk, cut), run in
// turn, and prints the ratio. Shuffled numbering is matched by awk drawing the numbers in
// shuffled order for the same names, as `shuf -i` alone would never read them.
#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/AppState.h"
#include "app/startup.h"
#include "bench_support.h"
#include "engine/apply_actions.h"
#include "engine/apply_numbering.h"
#include "engine/apply_text_actions.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListStore.h"

using namespace kalvo;
using namespace kalvo::bench;

namespace {

// Zero, negative, unset or non-numeric values all give the default. The value is read during
// static initialisation, so the variable must be set before the process starts.
const int RowCount = qEnvironmentVariableIntValue("KALVO_BENCH_ROWS") > 0
    ? qEnvironmentVariableIntValue("KALVO_BENCH_ROWS")
    : 100000;

// Both the store and the tools' input file take their names from here, so the two sides work on
// the same text. Row 12 gives "holiday photo 000012.JPG".
QString nameOf(int i)
{
    return QStringLiteral("holiday photo %1.JPG").arg(i, 6, 10, QChar(u'0'));
}

// Prepares each Kalvo run outside the clock, so that every run starts from the original names and
// not from what the last action left.
void fillStore(FileListStore& store)
{
    store.clear();
    // Stays open until the function returns and so spans every append and text change below.
    FileListStore::UpdateBatch batch(store);
    const QString folder = QStringLiteral("/home/user/Pictures/Holiday 2024/");
    for (int i = 0; i < RowCount; ++i) {
        (void)store.appendRow(FileRow(folder + nameOf(i), folder, nameOf(i)));
        // Using i as the row index relies on the clear above: the row just appended is row i only
        // in a store that started empty.
        store.setText(i, SubItem::NewName, nameOf(i));
    }
}

struct Case {
    const char* label;
    std::function<void(FileListStore&)> action;
    QString tool;
    QStringList arguments;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    buildLetterTables(QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß"));
    QTemporaryDir dir;
    const QString names = dir.filePath("names.txt");
    QFile file(names);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < RowCount; ++i)
        file.write((nameOf(i) + u'\n').toUtf8());
    // The tools open the file by its name, so the buffered names must reach it before the first
    // one starts.
    file.close();

    const QString marker = QStringLiteral("<IntChar>");
    // The sed counterpart turns "holiday photo 000012.JPG" into "hol-X-iday photo 000012.JPG".
    InsertRequest atPosition {InsertMode::AtPosition, marker + "X" + marker, "-", 3, false, {}, false};
    InsertRequest afterDigits {
        InsertMode::AfterClass, marker + "_" + marker, "", 0, false, {false, false, true, false}, true};
    NumberingRequest padded {1, 1, 0, 8, false, 0, false, " - ", false, {}};
    NumberingRequest shuffled = padded;
    shuffled.shuffle = true;
    ReplaceRequest text {"photo", "picture", ReplaceMode::Text};
    ReplaceRequest firstThree {"", "", ReplaceMode::Positions, ReplacePositions::FirstCount, 1, 1, 3, 1};
    ReplaceRequest digitSet {"0123456789", "", ReplaceMode::CharactersInSet};
    // The actions capture the requests by reference, so those must outlive this list. The
    // shuffling awk program keeps all names in memory, swaps each number from the last down with
    // one at a random place from 1 to i, and prints only then; its fixed seed repeats the same
    // work in each run.
    const std::vector<Case> cases {
        {"replace text", [&](FileListStore& s) { applyReplace(s, ApplyScope::All, text); }, "sed",
            {"s/photo/picture/g", names}},
        {"remove first 3 characters", [&](FileListStore& s) { applyReplace(s, ApplyScope::All, firstThree); },
            "sed", {"s/^...//", names}},
        {"remove digits", [&](FileListStore& s) { applyReplace(s, ApplyScope::All, digitSet); }, "sed",
            {"s/[0-9]//g", names}},
        {"insert at position 3", [&](FileListStore& s) { applyInsert(s, ApplyScope::All, atPosition); },
            "sed", {"s/^\\(...\\)/\\1-X-/", names}},
        {"insert after digit runs", [&](FileListStore& s) { applyInsert(s, ApplyScope::All, afterDigits); },
            "sed", {"s/\\([0-9]\\+\\)/\\1_/g", names}},
        {"numbering padded to 8", [&](FileListStore& s) { applyNumbering(s, ApplyScope::All, padded); },
            "awk", {"{printf \"%08d - %s\\n\", NR, $0}", names}},
        {"numbering shuffled", [&](FileListStore& s) { applyNumbering(s, ApplyScope::All, shuffled); }, "awk",
            {"BEGIN { srand(7) } { n[NR] = $0; p[NR] = NR } END { for (i = NR; i > 1; i--) { "
             "j = int(rand() * i) + 1; t = p[i]; p[i] = p[j]; p[j] = t } "
             "for (i = 1; i <= NR; i++) printf \"%08d - %s\\n\", p[i], n[i] }",
                names}},
        // The names are 20 characters before the extension, so 10 shortens every one of them.
        {"shorten to 10",
            [&](FileListStore& s) { applyNameStructure(s, ApplyScope::All, "<Name_L(10)><.Ext>"); }, "cut",
            {"-c1-10", names}},
    };

    FileListStore store;
    // Attached before the first fill and declared after the store, so it is destroyed before the
    // store it refers to.
    FileListModel model(store);
    bool ok = true;
    for (const Case& c : cases) {
        const Contender kalvo {"Kalvo", [&] { c.action(store); }, [&] { fillStore(store); },
            [&] { return store.lngChanged() > 0; }};
        // Carries the tool's result from the timed work, which returns nothing, to the check that
        // follows it.
        bool toolOk = false;
        // The tools only read the names file, so there is nothing to prepare between runs. A tool
        // that is not installed is reported as missing and leaves the exit status alone.
        const Contender tool {c.tool, [&] { toolOk = runProgram(c.tool, c.arguments); }, {},
            [&] { return toolOk; },
            missingProgram(c.tool,
                c.tool == "awk"       ? "mawk"
                    : c.tool == "sed" ? "sed"
                                      : "coreutils")};
        // The comparison stands left of the && so that it still runs after an earlier case has
        // failed.
        ok = allOk(compareAndPrint(QStringLiteral("%1, %2 rows").arg(c.label).arg(RowCount), {kalvo, tool}))
            && ok;
        // The store still holds the result of the last Kalvo run, since the tool never touches it.
        // Row 12 exists only with at least 13 rows.
        std::printf("  sample: %s\n", qPrintable(store.row(12).newName()));
    }
    return ok ? 0 : 1;
}
