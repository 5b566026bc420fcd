// Measures renumbering 100,000 rows (KALVO_BENCH_ROWS; finding the numbers, ordering them, the
// new names and the refresh) beside `sort -V` over the same names; the date action with the
// files' last write times over 100,000 files beside `find -printf` reading the same times; and
// the date action with the EXIF date over 1,000 JPEG files (KALVO_BENCH_FILES) beside reading
// those EXIF dates alone with the reader the action uses, a floor of the program's own. Each pair runs in
// turn, best of at least five runs of each.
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

using namespace kalvo::bench;

int sizeFromEnvironment(const char* name, int fallback)
{
    const int size = qEnvironmentVariableIntValue(name);
    return size > 0 ? size : fallback;
}

const int RowCount = sizeFromEnvironment("KALVO_BENCH_ROWS", 100000);
const int ExifFiles = sizeFromEnvironment("KALVO_BENCH_FILES", 1000);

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
    g_steps[0] = milliseconds([&] { records = renumberRecords(store, ApplyScope::All); });
    RenumberSettings settings;
    g_steps[1] = milliseconds([&] {
        order = orderByNumber(records, NumberSide::End);
        settings.digits = renumberDefaults(records, NumberSide::End).autoDigits ? 0 : 6;
    });
    g_steps[2] = milliseconds([&] { names = renumberedNames(records, order, {}, settings); });
    g_steps[3] = milliseconds([&] { writeRenumberedNames(store, ApplyScope::All, records, names); });
}

bool writeNames(const QString& list, const QStringList& names)
{
    QFile file(list);
    const QByteArray text = names.join(u'\n').toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    FileListStore store;
    FileListModel model(store);

    const QStringList names = numberedNames();
    const QString list = folder + QStringLiteral("names.txt");
    if (!writeNames(list, names))
        return 1;
    bool sorted = false;
    bool ok = allOk(compareAndPrint(QStringLiteral("renumbering %1 rows").arg(RowCount),
        {{"Kalvo", [&] { renumberAll(store); }, [&] { fillStore(store, folder, names); },
             [&] { return store.lngChanged() > 0; }},
            {"sort -V of the names",
                [&] {
                    sorted = runProgram("sort", {"-V", list});
                },
                {}, [&] { return sorted; }, missingProgram("sort", "coreutils")}}));
    std::printf(
        "  sample: %s -> %s\n", qPrintable(store.row(0).currentName()), qPrintable(store.row(0).newName()));
    std::printf(
        "  last run: finding %.1f ms, ordering %.1f ms, new names %.1f ms, writing and refresh %.1f ms\n",
        g_steps[0], g_steps[1], g_steps[2], g_steps[3]);

    const QString files = folder + QStringLiteral("files/");
    QDir().mkpath(files);
    if (!createImageFiles(files, RowCount))
        return 1;
    QStringList fileNames = QDir(files).entryList(QDir::Files, QDir::Name);
    DateTimeInsert insert;
    insert.source = DateSource::LastWrite;
    insert.format = QStringLiteral("yyyy-mm-dd hh-nn-ss");
    insert.separator = QStringLiteral(" ");
    bool found = false;
    ok = allOk(compareAndPrint(QStringLiteral("applyDateTime, last write time, %1 files").arg(RowCount),
             {{"Kalvo", [&] { applyDateTime(store, ApplyScope::All, insert); },
                  [&] { fillStore(store, files, fileNames); },
                  [&] { return store.lngChanged() == RowCount; }},
                 {"find -printf of the times", [&] { found = runProgram("find", findArguments(files)); }, {},
                     [&] { return found; }, missingProgram("find", "findutils")}}))
        && ok;

    const QString pictures = folder + QStringLiteral("pictures/");
    QDir().mkpath(pictures);
    const QStringList pictureNames = copyExifFixtures(pictures);
    insert.source = DateSource::ExifDate;
    int dated = 0;
    ok = allOk(compareAndPrint(QStringLiteral("applyDateTime, EXIF date, %1 JPEG files").arg(ExifFiles),
             {{"Kalvo", [&] { applyDateTime(store, ApplyScope::All, insert); },
                  [&] { fillStore(store, pictures, pictureNames); }, [&] { return store.lngChanged() > 0; }},
                 {"reading the EXIF dates alone",
                     [&] {
                         dated = 0;
                         for (const QString& name : pictureNames)
                             dated += readExifDate(pictures + name).isEmpty() ? 0 : 1;
                     },
                     {}, [&] { return dated > 0; }}}))
        && ok;
    return ok ? 0 : 1;
}
