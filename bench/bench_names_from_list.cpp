// Renames 100,000 rows from a list of 100,000 lines in shuffled order, as the window does it:
// reading and splitting the list, matching every row by its name, and writing the new names
// into the list in one batch; then the preview refresh that follows. Beside it awk maps the
// same names through the same list by a hash, the yardstick of a lookup without a search;
// the two run in turn, best of at least five runs of each. KALVO_BENCH_ROWS changes the
// 100,000.
#include <algorithm>
#include <cstdio>
#include <random>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_support.h"
#include "filelist/FileListStore.h"
#include "filelist/preview_refresh.h"
#include "platform/text_codec.h"
#include "tools/names_from_list.h"

using namespace kalvo;

namespace {

using namespace kalvo::bench;

const int Count = qEnvironmentVariableIntValue("KALVO_BENCH_ROWS") > 0
    ? qEnvironmentVariableIntValue("KALVO_BENCH_ROWS")
    : 100000;
const QString Folder = QStringLiteral("/home/user/Music/");

QString nameOf(int i)
{
    return QStringLiteral("track %1.mp3").arg(i, 6, 10, QChar(u'0'));
}

void fillStore(FileListStore& store)
{
    store.clear();
    FileListStore::UpdateBatch batch(store);
    for (int i = 0; i < Count; ++i)
        (void)store.appendRow(FileRow(Folder + nameOf(i), Folder, nameOf(i)));
}

// The list's lines in shuffled order, so that no row finds its line by its place.
bool writeFiles(const QString& list, const QString& names)
{
    std::vector<int> order(Count);
    for (int i = 0; i < Count; ++i)
        order[std::size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    QStringList lines {QStringLiteral("Old;New;Number")};
    for (int i : order)
        lines.append(nameOf(i).toUpper() + QStringLiteral(";Song %1;%2").arg(i).arg(i % 100));
    QStringList plain;
    for (int i = 0; i < Count; ++i)
        plain.append(nameOf(i));
    return bool(writeTextLines(list, lines)) && bool(writeTextLines(names, plain));
}

// Returns the number of rows that got a new name.
int renameFromList(FileListStore& store, const QString& list)
{
    const auto lines = readNameList(list, QStringLiteral(";"));
    if (!lines)
        return -1;
    std::vector<ListedFile> rows;
    rows.reserve(std::size_t(store.rowCount()));
    for (int i = 0; i < store.rowCount(); ++i)
        rows.push_back({store.row(i).key(), store.row(i).currentName()});
    NameListColumns columns;
    columns.oldName = 0;
    columns.values[0] = 1;
    columns.values[1] = 2;
    const NamesFromList result
        = namesFromList(rows, *lines, columns, QStringLiteral("<F2> - <F1>"), KeepExtension::Yes);
    int renamed = 0;
    FileListStore::UpdateBatch batch(store);
    for (int i = 0; i < store.rowCount(); ++i) {
        if (const auto& name = result.newNames[std::size_t(i)]) {
            store.updateRow(i, [&](FileRow& row) { row.setNewName(*name); });
            ++renamed;
        }
    }
    return renamed;
}

QStringList awkArguments(const QString& list, const QString& names)
{
    return {QStringLiteral("-F;"),
        QStringLiteral("NR == FNR { if (FNR > 1) m[$1] = $3 \" - \" $2; next } "
                       "{ k = toupper($0); print ((k in m) ? m[k] : $0) }"),
        list, names};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("names.csv"));
    const QString names = dir.filePath(QStringLiteral("names.txt"));
    if (!writeFiles(list, names)) {
        std::fprintf(stderr, "cannot write the list\n");
        return 1;
    }
    FileListStore store;
    int renamed = 0;
    bool mapped = false;
    const auto outcomes = compareAndPrint(
        QStringLiteral("names from a list, %1 rows, %1 lines (read + match + write new names)").arg(Count),
        {{"Kalvo", [&] { renamed = renameFromList(store, list); }, [&] { fillStore(store); },
             [&] { return renamed == Count; }},
            {"awk hash mapping",
                [&] { mapped = runProgram(QStringLiteral("awk"), awkArguments(list, names)); }, {},
                [&] { return mapped; }, missingProgram(QStringLiteral("awk"), "mawk")}});
    // The refresh that follows has no outside counterpart: its own best of five, on renamed rows.
    compareAndPrint(QStringLiteral("  the preview refresh after it"),
        {{"Kalvo", [&] { refreshPreviewRows(store, ListViewStyle::Details); },
            [&] {
                fillStore(store);
                renamed = renameFromList(store, list);
            }}});
    std::printf("  %d renamed; sample: %s -> %s\n", renamed, qPrintable(store.row(Count / 2).currentName()),
        qPrintable(store.row(Count / 2).newName()));
    return allOk(outcomes) && renamed == Count ? 0 : 1;
}
