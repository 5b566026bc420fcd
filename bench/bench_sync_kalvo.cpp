// The synchronisation wizard's first step as a process of its own, for bench_sync_compare to
// time beside rsync: scans the left and the right folder with their sub-folders and compares
// them with the progress hooks the wizard passes, then prints the key of every row whose file
// goes from left to right or differs in size, one a line. Usage: bench_sync_kalvo LEFT RIGHT
#include <cstdio>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/AppState.h"
#include "app/language.h"
#include "tools/folder_sync.h"

using namespace kalvo;

namespace {

// What the wizard does with the progress of a scan, short of painting it.
void scan(FileCollection& files, const QString& folder, QString& shown)
{
    PacedScanProgress progress([&](const QString& text) { shown = text; });
    createFileCollection(files, folder, true, QStringLiteral("*.*"), progress.hooks());
    progress.finish();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: bench_sync_kalvo LEFT RIGHT\n");
        return 1;
    }
    appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    QString shown;
    FileCollection files[2];
    scan(files[0], arguments[1], shown);
    scan(files[1], arguments[2], shown);
    const QString progressTemplate = getLngText(QStringLiteral("Messages"), QStringLiteral("msgStat10"));
    QElapsedTimer sincePaint;
    sincePaint.start();
    const FolderComparison comparison = compareFileCollections(files[0], files[1], [&](qsizetype toSort) {
        if (sincePaint.elapsed() < ScanPaintMilliseconds)
            return;
        shown = QString(progressTemplate).replace(QStringLiteral("%1"), QString::number(toSort));
        sincePaint.restart();
    });
    if (shown.isEmpty())
        return 3;
    QByteArray out;
    for (const SyncRow& row : comparison.rows) {
        if (row.group != SyncGroup::RightOnly)
            out += row.key.toUtf8() + '\n';
    }
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    return 0;
}
