// Measures the prefix-and-suffix and the name-structure actions over 100,000 rows, each with
// the preview refresh that ends it and the list model listening, once without a status hook
// and once with a hook that keeps each row's progress text as the status bar would. These
// steps work on the list in memory, which no outside tool does, so they have no anchor; each
// time is the best of at least five runs on a fresh list. KALVO_BENCH_ROWS changes the 100,000.
#include <cstdio>

#include <QCoreApplication>

#include "bench_support.h"
#include "engine/apply_actions.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListStore.h"

using namespace kalvo;

namespace {

using namespace kalvo::bench;

const int RowCount = qEnvironmentVariableIntValue("KALVO_BENCH_ROWS") > 0
    ? qEnvironmentVariableIntValue("KALVO_BENCH_ROWS")
    : 100000;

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
        const QString label = environment == &quiet ? "no status hook" : "status hook";
        compareAndPrint(QStringLiteral("applyPrefixSuffix, %1 rows, %2").arg(RowCount).arg(label),
            {{"Kalvo",
                [&] {
                    applyPrefixSuffix(
                        store, ApplyScope::All, QStringLiteral("a_"), QStringLiteral("_b"), *environment);
                },
                [&] { fillStore(store); }}});
        compareAndPrint(QStringLiteral("applyNameStructure \"<WC><NAME></WC><.EXT>\", %1 rows, %2")
                            .arg(RowCount)
                            .arg(label),
            {{"Kalvo",
                [&] {
                    applyNameStructure(
                        store, ApplyScope::All, QStringLiteral("<WC><NAME></WC><.EXT>"), *environment);
                },
                [&] { fillStore(store); }}});
    }
    std::printf("sample: %s, changed rows: %d\n", qPrintable(store.row(0).newName()), store.lngChanged());
    return 0;
}
