#include "media/clsSMS.h"

#include <optional>

#include "core/text_helpers.h"
#include "media/detail/PagedFile.h"
#include "media/detail/date_text.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

constexpr std::size_t ReadChunk = 64 * 1024;
// A line is kept up to this length; the rest of a longer one is dropped, so that a huge
// file without line feeds never has to be held whole.
constexpr qsizetype MaxLineLength = 64 * 1024;

// The tags are ASCII, so an ASCII case-insensitive prefix test recognises them in any
// letter case.
bool hasTag(QStringView line, QLatin1StringView tag)
{
    return line.size() >= tag.size() && line.first(tag.size()).compare(tag, Qt::CaseInsensitive) == 0;
}

bool isLine(QStringView line, QLatin1StringView tag)
{
    return line.size() == tag.size() && hasTag(line, tag);
}

// "X-NOK-DT:" holds YYYYMMDDHHNNSS among other characters (such as 20050523T125932Z);
// parts beyond their range carry into the next larger unit.
std::optional<QDateTime> nokiaDate(QStringView value)
{
    QString digits;
    for (const QChar c : value) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    if (digits.size() != 14)
        return std::nullopt;
    const auto part = [&digits](int at, int length) { return digits.mid(at, length).toInt(); };
    const int year = part(0, 4);
    if (year < 1)
        return std::nullopt;
    const QDate date = QDate(year, 1, 1).addMonths(part(4, 2) - 1).addDays(part(6, 2) - 1);
    const QDateTime result
        = QDateTime(date, QTime(0, 0)).addSecs(part(8, 2) * 3600 + part(10, 2) * 60 + part(12, 2));
    // Dates of the program run from year 100 to 9999.
    if (!result.isValid() || result.date().year() < 100 || result.date().year() > 9999)
        return std::nullopt;
    return result;
}

} // namespace

clsSMS& objSMS()
{
    static clsSMS instance;
    return instance;
}

bool clsSMS::Load(const QString& path)
{
    *this = clsSMS();
    if (!fileExists(path))
        return false;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || path.sliced(dot + 1).toLower() != QLatin1StringView("vmg"))
        return false;
    PagedFile file;
    if (!file.open(path))
        return false;
    parseVmgText(file);
    return true;
}

void clsSMS::parseVmgText(PagedFile& file)
{
    QByteArray chunk(ReadChunk, Qt::Uninitialized);
    QString line;
    std::int64_t depth = 0;
    for (std::uint64_t pos = 0;;) {
        const std::size_t got = file.readAt(pos, chunk.data(), ReadChunk);
        pos += got;
        // NUL bytes vanish, so 16-bit little-endian text below code 256 reads as plain text.
        const QString text = decodeWindows1252(QByteArrayView(chunk.constData(), got)).remove(QChar(0));
        for (const QChar c : text) {
            if (c == u'\n') {
                parseVmgLine(line, depth);
                line.clear();
            } else if (line.size() < MaxLineLength) {
                line += c;
            }
        }
        if (got < ReadChunk)
            break;
    }
    parseVmgLine(line, depth);
}

void clsSMS::parseVmgLine(QStringView line, std::int64_t& depth)
{
    // Files written on Windows end their lines in CR LF; the CR is no part of the line.
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (hasTag(line, QLatin1StringView("X-NOK-DT:"))) {
        if (const auto date = nokiaDate(line.sliced(9)))
            m_dateNokia = *date;
    } else if (hasTag(line, QLatin1StringView("DATE:"))) {
        if (const auto date = parseDateText(line.sliced(5)))
            m_dateMessage = *date;
    } else if (hasTag(line, QLatin1StringView("N:"))) {
        (depth == 0 ? m_nameSender : m_nameReceiver) = trimBlanks(line.sliced(2).toString());
    } else if (hasTag(line, QLatin1StringView("TEL:"))) {
        (depth == 0 ? m_numberSender : m_numberReceiver) = trimBlanks(line.sliced(4).toString());
    } else if (isLine(line, QLatin1StringView("BEGIN:VENV"))) {
        ++depth;
    } else if (isLine(line, QLatin1StringView("END:VENV"))) {
        --depth;
    }
}

} // namespace kalvo
