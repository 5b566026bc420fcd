// INI parsing, look-up and editing over arbitrary bytes: nothing may crash, and a value
// that was set must read back.

#include <cstddef>
#include <cstdint>

#include "platform/ini_document.h"
#include "platform/text_codec.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument document(splitLines(decodeText(bytes)));
    const QStringList& lines = document.lines();
    // Names taken from the input itself reach the interesting paths.
    const QString section = lines.isEmpty() ? QStringLiteral("Main") : lines.first().mid(1, 8);
    const QString key = lines.size() > 1 ? lines[1].left(6) : QStringLiteral("k");
    static_cast<void>(document.value(section, key));
    if (!IniDocument::isStorableSectionName(section) || !IniDocument::isStorableKeyName(key))
        return 0;
    const qsizetype before = lines.size();
    document.setValue(section, key, QStringLiteral("v a l"));
    if (document.value(section, key) != QStringLiteral("v a l") || document.lines().size() > before + 3)
        __builtin_trap();
    return 0;
}
