// Exports the MP3 values of 1,000 files (copies of the MP3 fixtures) to a CSV file, every
// element of the language file's MP3 list ticked, beside reading the same files with the same
// reader and nothing else, and prints both times and their ratio.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/csv.h"
#include "bench_support.h"
#include "media/clsMP3Infos.h"
#include "tools/file_list_export.h"

using namespace kalvo;

namespace {

constexpr int FileCount = 1000;
constexpr int Runs = 15;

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
    bool written = true;
    double reading = 1e300;
    double exporting = 1e300;
    double tableMs = 0;
    double writeMs = 0;
    for (int run = 0; run < Runs; ++run) {
        reading = std::min(reading, bench::milliseconds([&] {
            withHeader = 0;
            for (const ExportEntry& entry : entries) {
                clsMP3Infos info;
                info.setFilePath(entry.key);
                info.getFileInfos();
                withHeader += info.Bitrate() > 0 ? 1 : 0;
            }
        }));
        QList<QStringList> table;
        const double read
            = bench::milliseconds([&] { table = readInfoList(entries, Keys, ExportMode::MP3List); });
        const double write = bench::milliseconds(
            [&] { written = written && bool(writeCSVFile(target, table, Keys, QStringLiteral(";"))); });
        rows = table.size();
        if (read + write < exporting) {
            exporting = read + write;
            tableMs = read;
            writeMs = write;
        }
    }
    std::printf("MP3 export of %d files (%d with a frame header), %lld columns, best of %d runs\n", FileCount,
        withHeader, static_cast<long long>(Keys.size()), Runs);
    std::printf("  reading the files:        %.1f ms\n", reading);
    std::printf("  export to CSV (%lld rows): %.1f ms   ratio %.2f (aim at most 1.5)\n",
        static_cast<long long>(rows), exporting, exporting / reading);
    std::printf("    of which the table %.1f ms and writing the file %.1f ms\n", tableMs, writeMs);
    return written && rows == FileCount ? 0 : 1;
}
