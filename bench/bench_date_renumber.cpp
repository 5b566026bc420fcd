// Measures renumbering 100,000 rows (finding the numbers, ordering them, the new names and
// the refresh) beside `sort -V` over the same names; the date action with the files' last
// write times over 100,000 files beside `find -printf` reading the same times; and the date
// action with the EXIF date over 1,000 JPEG files beside reading those EXIF dates alone.
#include <random>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_support.h"
#include "dialogs/renumbering.h"
#include "engine/apply_actions.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListStore.h"
#include "media/clsMdlEXIF.h"

using namespace kalvo;

namespace {

constexpr int RowCount = 100000;
constexpr int ExifFiles = 1000;
constexpr int Runs = 3;

// Rows whose names carry their numbers at the end, in shuffled order, with gaps.
QStringList numberedNames()
{
    QStringList names;
    for (int i = 0; i < RowCount; ++i)
        names.append(QStringLiteral("IMG_%1.JPG").arg(qint64(20230000000000) + qint64(i) * 7));
    std::shuffle(names.begin(), names.end(), std::mt19937(13));
    return names;
}

void fillStore(FileListStore& store, const QString& folder, const QStringList& names)
{
    store.clear();
    FileListStore::UpdateBatch batch(store);
    for (int i = 0; i < names.size(); ++i) {
        (void)store.appendRow(FileRow(folder + names[i], folder, names[i]));
        store.setText(i, SubItem::NewName, names[i]);
    }
}

// The time of each step of the last run: finding, ordering with the defaults, new names, writing.
double g_steps[4] = {};

void renumberAll(FileListStore& store)
{
    std::vector<RenumberRecord> records;
    std::vector<int> order;
    std::vector<QString> names;
    g_steps[0] = bench::milliseconds([&] { records = renumberRecords(store, ApplyScope::All); });
    RenumberSettings settings;
    g_steps[1] = bench::milliseconds([&] {
        order = orderByNumber(records, NumberSide::End);
        settings.digits = renumberDefaults(records, NumberSide::End).autoDigits ? 0 : 6;
    });
    g_steps[2] = bench::milliseconds([&] { names = renumberedNames(records, order, {}, settings); });
    g_steps[3] = bench::milliseconds([&] { writeRenumberedNames(store, ApplyScope::All, records, names); });
}

double sortAnchor(const QString& folder, const QStringList& names)
{
    const QString list = folder + QStringLiteral("/names.txt");
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(names.join(u'\n').toUtf8());
    file.close();
    return bench::bestOf(Runs, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start("sort", {"-V", list});
        process.waitForFinished(-1);
    });
}

QStringList copyExifFixtures(const QString& folder)
{
    const QStringList sources {"camera-be.jpg", "camera-le.jpg", "zero-date-be.jpg", "ifd0-only-le.jpg"};
    QStringList names;
    for (int i = 0; i < ExifFiles; ++i) {
        const QString name = QStringLiteral("img%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(QStringLiteral(KALVO_FIXTURES "/exif/") + sources[i % sources.size()], folder + name);
        names.append(name);
    }
    return names;
}

void report(const char* what, double ours, const char* anchor, double theirs)
{
    std::printf(
        "%s: %.1f ms; %s: %.1f ms; ratio %.2f\n", what, ours, anchor, theirs, theirs > 0 ? ours / theirs : 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    FileListStore store;
    FileListModel model(store);

    const QStringList names = numberedNames();
    double renumber = 1e300;
    for (int run = 0; run < Runs; ++run) {
        fillStore(store, folder, names);
        renumber = std::min(renumber, bench::milliseconds([&] { renumberAll(store); }));
    }
    std::printf(
        "sample: %s -> %s\n", qPrintable(store.row(0).currentName()), qPrintable(store.row(0).newName()));
    report("renumbering 100,000 rows", renumber, "sort -V of the names", sortAnchor(dir.path(), names));
    std::printf(
        "  last run: finding %.1f ms, ordering %.1f ms, new names %.1f ms, writing and refresh %.1f ms\n",
        g_steps[0], g_steps[1], g_steps[2], g_steps[3]);

    const QString files = folder + QStringLiteral("files/");
    QDir().mkpath(files);
    if (!bench::createImageFiles(files, RowCount))
        return 1;
    QStringList fileNames = QDir(files).entryList(QDir::Files, QDir::Name);
    DateTimeInsert insert;
    insert.source = DateSource::LastWrite;
    insert.format = QStringLiteral("yyyy-mm-dd hh-nn-ss");
    insert.separator = QStringLiteral(" ");
    double dated = 1e300;
    for (int run = 0; run < Runs; ++run) {
        fillStore(store, files, fileNames);
        dated = std::min(dated, bench::milliseconds([&] { applyDateTime(store, ApplyScope::All, insert); }));
    }
    report("applyDateTime, last write time, 100,000 files", dated, "find -printf of the times",
        bench::bestOf(Runs, [&] { bench::runFind(files); }));

    const QString pictures = folder + QStringLiteral("pictures/");
    QDir().mkpath(pictures);
    const QStringList pictureNames = copyExifFixtures(pictures);
    insert.source = DateSource::ExifDate;
    double exif = 1e300;
    for (int run = 0; run < Runs; ++run) {
        fillStore(store, pictures, pictureNames);
        exif = std::min(exif, bench::milliseconds([&] { applyDateTime(store, ApplyScope::All, insert); }));
    }
    const double readingAlone = bench::bestOf(Runs, [&] {
        for (const QString& name : pictureNames) {
            releaseObjEXIF();
            objEXIF().Load(pictures + name);
            (void)objEXIF().EXIF_Date();
            releaseObjEXIF();
        }
    });
    report("applyDateTime, EXIF date, 1,000 JPEG files", exif, "reading the EXIF dates alone", readingAlone);
    return 0;
}
