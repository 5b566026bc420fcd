// Measures the prefix-and-suffix and the name-structure actions over 100,000 rows, each with
// the preview refresh that ends it and the list model listening, once without a status hook
// and once with a hook that keeps each row's progress text as the status bar would.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include <QCoreApplication>

#include "engine/apply_actions.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListStore.h"

using namespace kalvo;

namespace {

constexpr int RowCount = 100000;
constexpr int Runs = 3;

void fillStore(FileListStore& store)
{
    store.clear();
    FileListStore::UpdateBatch batch(store);
    const QString folder = QStringLiteral("/home/user/Pictures/Holiday 2024/");
    for (int i = 0; i < RowCount; ++i) {
        const QString name = QStringLiteral("holiday photo %1.JPG").arg(i, 6, 10, QChar(u'0'));
        (void)store.appendRow(FileRow(folder + name, folder, name));
        store.setText(i, SubItem::NewName, name);
    }
}

// The best of three runs, each on a fresh list, in milliseconds.
double bestOf(FileListStore& store, const std::function<void()>& action)
{
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        fillStore(store);
        const auto start = std::chrono::steady_clock::now();
        action();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, std::chrono::duration<double, std::milli>(elapsed).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FileListStore store;
    FileListModel model(store);
    QString statusText;
    ApplyEnvironment quiet;
    ApplyEnvironment withStatus;
    withStatus.showStatus = [&statusText](const QString& text) { statusText = text; };

    for (const auto* environment : {&quiet, &withStatus}) {
        const char* label = environment == &quiet ? "no status hook" : "status hook";
        const double prefix = bestOf(store, [&] {
            applyPrefixSuffix(
                store, ApplyScope::All, QStringLiteral("a_"), QStringLiteral("_b"), *environment);
        });
        std::printf("applyPrefixSuffix, %d rows, %s: %.1f ms\n", RowCount, label, prefix);
        const double structure = bestOf(store, [&] {
            applyNameStructure(store, ApplyScope::All, QStringLiteral("<WC><NAME></WC><.EXT>"), *environment);
        });
        std::printf("applyNameStructure \"<WC><NAME></WC><.EXT>\", %d rows, %s: %.1f ms\n", RowCount, label,
            structure);
    }
    std::printf("sample: %s, changed rows: %d\n", qPrintable(store.row(0).newName()), store.lngChanged());
    return 0;
}
