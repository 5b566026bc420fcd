// Expands a structure of the name, the extension, a date from the modification time and
// case tags over 100,000 rows (KALVO_ROWS) whose files exist, beside the bare file-status
// calls that the date needs (a floor of the program's own: no outside tool expands these
// structures), the two in turn; then a structure of ID3 placeholders over 1,000 copies of the
// MP3 fixtures, which has no anchor. Each time is the best of at least five runs.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"
#include "platform/file_metadata.h"

#include "bench_support.h"

namespace {

using namespace kalvo::bench;

const int RowCount
    = qEnvironmentVariableIsSet("KALVO_ROWS") ? qEnvironmentVariableIntValue("KALVO_ROWS") : 100000;
constexpr int Mp3Count = 1000;

QString environmentOr(const char* name, const QString& fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : fallback;
}

// The structure over every row of the store, as the work of one run.
qsizetype expandRows(kalvo::FileListStore& store, const QString& structure)
{
    const QLocale locale = QLocale::system();
    qsizetype characters = 0;
    for (int i = 0; i < store.rowCount(); ++i)
        characters += kalvo::expandNameStructure(store, i, structure, locale).size();
    return characters;
}

void printSample(
    QTextStream& out, kalvo::FileListStore& store, const QString& structure, qsizetype characters)
{
    out << "  " << characters
        << " characters; sample: " << kalvo::expandNameStructure(store, 0, structure, QLocale::system())
        << "\n";
    out.flush();
}

void benchNamesAndDates(QTextStream& out)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    kalvo::FileListStore store;
    {
        kalvo::FileListStore::UpdateBatch batch(store);
        for (int i = 0; i < RowCount; ++i) {
            const QString name = QStringLiteral("Holiday photo %1.JPG").arg(i, 6, 10, QLatin1Char('0'));
            QFile file(folder + name);
            (void)file.open(QIODevice::WriteOnly);
            (void)store.appendRow(kalvo::FileRow(folder + name, folder, name));
        }
    }
    const QString structure = environmentOr(
        "KALVO_STRUCTURE", QStringLiteral("<WC><NAME></WC> <DT(M,yyyy-mm-dd hh-nn-ss)><LC><.EXT></LC>"));
    qsizetype characters = 0;
    qint64 sum = 0;
    out.flush();
    compareAndPrint(QStringLiteral("names and dates, %1 rows").arg(store.rowCount()),
        {{"Kalvo", [&] { characters = expandRows(store, structure); }},
            // The floor: the one file-status call per row that a date from the file needs.
            {"file status alone", [&] {
                 sum = 0;
                 for (int i = 0; i < store.rowCount(); ++i) {
                     if (const auto stamps = kalvo::readFileStamps(store.row(i).key()))
                         sum += stamps->modification & 1;
                 }
             }}});
    printSample(out, store, structure, characters);
}

void benchMp3Tags(QTextStream& out)
{
    const QStringList fixtures = QDir(QStringLiteral(KALVO_FIXTURES "/mp3"))
                                     .entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
    if (fixtures.isEmpty()) {
        out << "no MP3 fixtures found\n";
        return;
    }
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    kalvo::FileListStore store;
    {
        kalvo::FileListStore::UpdateBatch batch(store);
        for (int i = 0; i < Mp3Count; ++i) {
            const QString name = QStringLiteral("track %1.mp3").arg(i, 4, 10, QLatin1Char('0'));
            (void)QFile::copy(
                QStringLiteral(KALVO_FIXTURES "/mp3/") + fixtures[i % fixtures.size()], folder + name);
            (void)store.appendRow(kalvo::FileRow(folder + name, folder, name));
        }
    }
    const QString structure = environmentOr("KALVO_MP3_STRUCTURE",
        QStringLiteral(
            "<ID3_Track> <ID3_Artist> - <ID3_SongTitle> (<ID3_Album>, <ID3_Year>) <MP3_Length>s<.EXT>"));
    qsizetype characters = 0;
    out.flush();
    compareAndPrint(QStringLiteral("ID3 tags, %1 rows").arg(store.rowCount()),
        {{"Kalvo", [&] { characters = expandRows(store, structure); }}});
    printSample(out, store, structure, characters);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    benchNamesAndDates(out);
    benchMp3Tags(out);
    return 0;
}
