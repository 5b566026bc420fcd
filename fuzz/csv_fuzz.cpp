#include <cstddef>
#include <cstdint>

#include "core/csv.h"
#include "platform/text_codec.h"

// Splits arbitrary text with each separator, and checks that any fields (the input cut at
// U+001F) come back unchanged once written as a line and split again, but for line breaks,
// which the writer drops since every reader reads line by line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = kalvo::decodeText(QByteArrayView(data, static_cast<qsizetype>(size)));
    const QStringList fields = text.split(QChar(0x1F));
    QStringList expected = fields;
    for (QString& field : expected)
        field.remove(u'\r').remove(u'\n');
    for (const QString& separator : {QStringLiteral("\t"), QStringLiteral(","), QStringLiteral(";")}) {
        if (kalvo::splitCSVLine(text, separator).isEmpty())
            __builtin_trap();
        QStringList back = kalvo::splitCSVLine(kalvo::formatCSVLine(fields, separator), separator);
        if (back.isEmpty() || !back.takeLast().isEmpty() || back != expected)
            __builtin_trap();
    }
    return 0;
}
