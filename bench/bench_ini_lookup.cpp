// Reads every key of a language-file sized INI file (5,000 keys) once through the settings
// store, as translating all windows does, and prints the time taken.

#include <cstdio>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/settings_store.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"

using namespace kalvo;

namespace {

constexpr int Sections = 100;
constexpr int KeysPerSection = 50;

QString sectionName(int s)
{
    return QStringLiteral("frmSection%1").arg(s);
}

QString keyName(int k)
{
    return QStringLiteral("lblControlName%1").arg(k);
}

QByteArray languageFile()
{
    QByteArray text = "; language file\r\n[Main]\r\nlngname=Bench\r\n";
    for (int s = 0; s < Sections; ++s) {
        text += "\r\n[" + sectionName(s).toUtf8() + "]\r\n";
        for (int k = 0; k < KeysPerSection; ++k)
            text += keyName(k).toUtf8() + "=Caption text number " + QByteArray::number(k)
                + " of the window\r\n";
    }
    return text;
}

// Milliseconds for one look-up of every key; the cache is cleared first when `cold`.
double readAllKeys(const QString& path, bool cold, qsizetype& found)
{
    if (cold)
        clearIniCache();
    QElapsedTimer timer;
    timer.start();
    found = 0;
    for (int s = 0; s < Sections; ++s) {
        const QString section = sectionName(s).toUpper();
        for (int k = 0; k < KeysPerSection; ++k)
            found += readIniString(section, keyName(k), path).isEmpty() ? 0 : 1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("language.lng");
    if (!dir.isValid() || !replaceFileContents(path, languageFile()).ok()) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    qsizetype found = 0;
    const double cold = readAllKeys(path, true, found);
    const qsizetype foundCold = found;
    double warmBest = 1e9;
    for (int run = 0; run < 5; ++run)
        warmBest = std::min(warmBest, readAllKeys(path, false, found));
    std::printf("%d keys, %lld found: %.2f ms with the parse, %.2f ms from the cache (best of 5)\n",
        Sections * KeysPerSection, static_cast<long long>(foundCold), cold, warmBest);
    return foundCold == Sections * KeysPerSection ? 0 : 1;
}
