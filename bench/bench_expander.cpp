// Expands a structure of the name, the extension, a date from the modification time and
// case tags over 100,000 rows whose files exist, and prints the time of the whole run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "engine/name_structure_expander.h"
#include "mainwindow/FileListStore.h"

namespace {

const int RowCount
    = qEnvironmentVariableIsSet("KALVO_ROWS") ? qEnvironmentVariableIntValue("KALVO_ROWS") : 100000;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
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

    const QString structure = qEnvironmentVariableIsSet("KALVO_STRUCTURE")
        ? qEnvironmentVariable("KALVO_STRUCTURE")
        : QStringLiteral("<WC><NAME></WC> <DT(M,yyyy-mm-dd hh-nn-ss)><LC><.EXT></LC>");
    const QLocale locale = QLocale::system();
    QElapsedTimer timer;
    timer.start();
    qsizetype characters = 0;
    for (int i = 0; i < RowCount; ++i)
        characters += kalvo::expandNameStructure(store, i, structure, locale).size();
    const double seconds = timer.nsecsElapsed() / 1e9;
    out << QStringLiteral("expanded %1 rows in %2 s (%3 us per row, %4 characters)\n")
               .arg(RowCount)
               .arg(seconds, 0, 'f', 3)
               .arg(seconds * 1e6 / RowCount, 0, 'f', 2)
               .arg(characters);
    out << "sample: " << kalvo::expandNameStructure(store, 0, structure, locale) << "\n";
    return 0;
}
