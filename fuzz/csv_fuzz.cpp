#include <cstddef>
#include <cstdint>

#include "app/csv.h"
#include "platform/text_codec.h"

// Splits arbitrary text with each separator, and checks that any fields (the input cut at
// U+001F) come back unchanged once written as a line and split again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = kalvo::decodeText(QByteArrayView(data, static_cast<qsizetype>(size)));
    const QStringList fields = text.split(QChar(0x1F));
    for (const QString& separator : {QStringLiteral("\t"), QStringLiteral(","), QStringLiteral(";")}) {
        if (kalvo::splitCSVLine(text, separator).isEmpty())
            __builtin_trap();
        QStringList back = kalvo::splitCSVLine(kalvo::formatCSVLine(fields, separator), separator);
        if (back.isEmpty() || !back.takeLast().isEmpty() || back != fields)
            __builtin_trap();
    }
    return 0;
}
