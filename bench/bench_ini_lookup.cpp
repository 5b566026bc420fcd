// Reads every key of a language-file sized INI file (5,000 keys) once through the settings
// store, as translating all windows does, with the parse and from the cache, and prints the
// time taken. No outside tool reads INI files with these profile semantics, so this has no
// anchor; each time is the best of at least five runs.

#include <cstdio>

#include <QTemporaryDir>

#include "app/settings_store.h"
#include "bench_support.h"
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

// One look-up of every key; `found` counts the keys that have a value.
void readAllKeys(const QString& path, qsizetype& found)
{
    found = 0;
    for (int s = 0; s < Sections; ++s) {
        const QString section = sectionName(s).toUpper();
        for (int k = 0; k < KeysPerSection; ++k)
            found += readIniString(section, keyName(k), path).isEmpty() ? 0 : 1;
    }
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
    const auto cold = kalvo::bench::compareAndPrint(
        QStringLiteral("%1 keys with the parse").arg(Sections * KeysPerSection),
        {{"Kalvo", [&] { readAllKeys(path, found); }, [] { clearIniCache(); },
            [&] { return found == Sections * KeysPerSection; }}});
    const auto warm = kalvo::bench::compareAndPrint(
        QStringLiteral("%1 keys from the cache").arg(Sections * KeysPerSection),
        {{"Kalvo", [&] { readAllKeys(path, found); }, {},
            [&] { return found == Sections * KeysPerSection; }}});
    return kalvo::bench::allOk(cold) && kalvo::bench::allOk(warm) ? 0 : 1;
}
