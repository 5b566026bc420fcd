// Measures the replace, insert, numbering and shortening actions over 100,000 rows, each with
// the preview refresh that ends it and the list model listening, beside the text tool that
// does the same to a file of the same names (sed, awk, shuf), and prints the ratio.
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
using kalvo::bench::milliseconds;

namespace {

constexpr int RowCount = 100000;
constexpr int Runs = 3;

QString nameOf(int i)
{
    return QStringLiteral("holiday photo %1.JPG").arg(i, 6, 10, QChar(u'0'));
}

void fillStore(FileListStore& store)
{
    store.clear();
    FileListStore::UpdateBatch batch(store);
    const QString folder = QStringLiteral("/home/user/Pictures/Holiday 2024/");
    for (int i = 0; i < RowCount; ++i) {
        (void)store.appendRow(FileRow(folder + nameOf(i), folder, nameOf(i)));
        store.setText(i, SubItem::NewName, nameOf(i));
    }
}

double runTool(const QString& program, const QStringList& arguments)
{
    return milliseconds([&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        process.waitForFinished(-1);
    });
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
    file.close();

    const QString marker = QStringLiteral("<IntChar>");
    InsertRequest atPosition {InsertMode::AtPosition, marker + "X" + marker, "-", 3, false, {}, false};
    InsertRequest afterDigits {
        InsertMode::AfterClass, marker + "_" + marker, "", 0, false, {false, false, true, false}, true};
    NumberingRequest padded {1, 1, 0, 8, false, 0, false, " - ", false, {}};
    NumberingRequest shuffled = padded;
    shuffled.shuffle = true;
    ReplaceRequest text {"photo", "picture", ReplaceMode::Text};
    ReplaceRequest firstThree {"", "", ReplaceMode::Positions, ReplacePositions::FirstCount, 1, 1, 3, 1};
    ReplaceRequest digitSet {"0123456789", "", ReplaceMode::CharactersInSet};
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
        {"numbering shuffled", [&](FileListStore& s) { applyNumbering(s, ApplyScope::All, shuffled); },
            "shuf", {"-i", "1-100000"}},
        {"shorten to 20",
            [&](FileListStore& s) { applyNameStructure(s, ApplyScope::All, "<Name_L(20)><.Ext>"); }, "cut",
            {"-c1-20", names}},
    };

    FileListStore store;
    FileListModel model(store);
    for (const Case& c : cases) {
        double ours = 1e300;
        double theirs = 1e300;
        for (int run = 0; run < Runs; ++run) {
            fillStore(store);
            ours = std::min(ours, milliseconds([&] { c.action(store); }));
            theirs = std::min(theirs, runTool(c.tool, c.arguments));
        }
        std::printf("%-26s %d rows: Kalvo %.1f ms, %s %.1f ms, ratio %.2f  (sample: %s)\n", c.label, RowCount,
            ours, qPrintable(c.tool), theirs, ours / theirs, qPrintable(store.row(12).newName()));
    }
    return 0;
}
