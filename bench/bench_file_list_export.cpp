// Exports the MP3 values of 1,000 files (copies of the MP3 fixtures) to a CSV file, every
// element of the language file's MP3 list ticked, beside reading the same files with the same
// reader and nothing else (a floor of the program's own: no outside tool writes this list), run
// in turn, best of at least five runs of each, and prints both times and their ratio.
// KALVO_BENCH_FILES changes the 1,000.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench_support.h"
#include "core/csv.h"
#include "media/clsMP3Infos.h"
#include "tools/file_list_export.h"

using namespace kalvo;

namespace {

using namespace kalvo::bench;

const int FileCount = qEnvironmentVariableIntValue("KALVO_BENCH_FILES") > 0
    ? qEnvironmentVariableIntValue("KALVO_BENCH_FILES")
    : 1000;

// The columns the language file offers for the MP3 list, path columns first.
const QStringList Keys {"<PathOnly>", "<FileOnly>", "<PathFile>", "<ID3_Artist>", "<ID3_Artist_v1>",
    "<ID3_Artist_v2>", "<ID3_SongTitle>", "<ID3_SongTitle_v1>", "<ID3_SongTitle_v2>", "<ID3_Album>",
    "<ID3_Album_v1>", "<ID3_Album_v2>", "<ID3_Year>", "<ID3_Track>", "<ID3_Comment>", "<ID3_Comment_v1>",
    "<ID3_Comment_v2>", "<MP3_Length>"};

std::vector<ExportEntry> copyFixtures(const QString& folder)
{
    const QDir fixtures(QStringLiteral(KALVO_FIXTURES "/mp3"));
    const QStringList sources = fixtures.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
    std::vector<ExportEntry> entries;
    if (sources.isEmpty())
        return entries;
    for (int i = 0; i < FileCount; ++i) {
        const QString name = QStringLiteral("file%1.mp3").arg(i, 4, 10, QChar(u'0'));
        const QString path = folder + name;
        if (!QFile::copy(fixtures.filePath(sources[i % sources.size()]), path))
            return {};
        entries.push_back({path, folder, name});
    }
    return entries;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::vector<ExportEntry> entries = copyFixtures(dir.path() + u'/');
    if (entries.empty()) {
        std::fprintf(stderr, "cannot copy the MP3 fixtures\n");
        return 1;
    }
    const QString target = dir.filePath(QStringLiteral("export.csv"));
    int withHeader = 0;
    qsizetype rows = 0;
    bool written = false;
    double tableMs = 0;
    double writeMs = 0;
    double bestExport = 1e300;
    double lastTable = 0;
    double lastWrite = 0;
    // Both take some milliseconds only, where one disturbance of the machine weighs much: fifteen runs.
    const auto outcomes = compareAlternately(std::max(15, comparisonRuns()),
        {{"Kalvo export to CSV",
             [&] {
                 QList<QStringList> table;
                 lastTable = milliseconds([&] { table = readInfoList(entries, Keys, ExportMode::MP3List); });
                 lastWrite = milliseconds(
                     [&] { written = bool(writeCSVFile(target, table, Keys, QStringLiteral(";"))); });
                 rows = table.size();
             },
             [&] { QFile::remove(target); },
             [&] {
                 if (lastTable + lastWrite < bestExport) {
                     bestExport = lastTable + lastWrite;
                     tableMs = lastTable;
                     writeMs = lastWrite;
                 }
                 return written && rows == FileCount && QFile::exists(target);
             }},
            {"reading the files alone", [&] {
                 withHeader = 0;
                 for (const ExportEntry& entry : entries) {
                     clsMP3Infos info;
                     info.setFilePath(entry.key);
                     info.getFileInfos();
                     withHeader += info.Bitrate() > 0 ? 1 : 0;
                 }
             }}});
    printOutcomes(
        QStringLiteral("MP3 export of %1 files, %2 columns").arg(FileCount).arg(Keys.size()), outcomes);
    std::printf(
        "  %d files with a frame header; of the best export the table %.1f ms and writing the file %.1f ms "
        "(%.0f%%); aim at a ratio of at most 1.5\n",
        withHeader, tableMs, writeMs, bestExport > 0 ? 100 * writeMs / bestExport : 0.0);
    return allOk(outcomes) ? 0 : 1;
}
