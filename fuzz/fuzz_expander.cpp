// Expands arbitrary structures over arbitrary new names of one fixed row whose file does not
// exist: every expansion must end, and the result must stay within a bound of the input.
#include <cstdlib>

#include <QLocale>
#include <QString>

#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Long inputs add nothing but time.
    if (size > 1024)
        return 0;
    static kalvo::FileListStore store;
    static const QString folder = QStringLiteral("/nonexistent-kalvo-fuzz/Photos/Holiday/");
    if (store.isEmpty())
        (void)store.appendRow(
            kalvo::FileRow(folder + QStringLiteral("photo.jpg"), folder, QStringLiteral("photo.jpg")));

    // The input is the new name, a line feed and the structure.
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf(u'\n');
    store.setText(0, kalvo::SubItem::NewName, split < 0 ? input : input.first(split));
    store.setText(0, kalvo::SubItem::ExifDate, QString());
    const QString structure = split < 0 ? QString() : input.sliced(split + 1);
    const QString result = kalvo::expandNameStructure(store, 0, structure, QLocale::c());

    // Every placeholder inserts at most the new name or a short value, once per placeholder.
    const qsizetype bound = (input.size() + 64) * (input.size() + 64);
    if (result.size() > bound)
        std::abort();
    return 0;
}
