/*
 * Builds a block of text lines from the MPEG values of one song and a file size. Most entries go
 * through line(), which looks up the label by section and key and pads it; the finished entries
 * are collected in a list and joined at the end.
 */
#include "media/id3_info_text.h"

#include <algorithm>

#include <QStringList>

#include "app/language.h"
#include "media/clsMP3Infos.h"

namespace kalvo {

namespace {

constexpr qsizetype LabelColumn = 16;

QString line(const QString& section, const QString& key, const QString& value)
{
    const QString label = getLngText(section, key);
    // A label of 10 characters gets 6 blanks; one longer than 16 gets none and pushes its value to
    // the right.
    const qsizetype blanks = std::max<qsizetype>(0, LabelColumn - label.size());
    return QStringLiteral("\u00B7 ") + label + u':' + QString(blanks, u' ') + value;
}

QString grouped(qint64 number, const QLocale& locale)
{
    // A zero file size thus leaves only the unit, while bit rate and frame figures bypass this
    // function and do show 0.
    return number == 0 ? QString() : locale.toString(number);
}

} // namespace

QString id3InfoText(const clsMP3Infos& mp3, qint64 fileSize, const QLocale& locale)
{
    const QString id3 = QStringLiteral("frmID3Data");
    const QStringList lines {
        line(QStringLiteral("frmMain"), QStringLiteral("lstColHead07"), grouped(fileSize, locale) + " Byte"),
        line(id3, QStringLiteral("InfoLen"), mp3.MP3_Length() + " s"),
        line(id3, QStringLiteral("InfoMPEGVersion"), mp3.VersionText() + ", " + mp3.LayerText()),
        line(id3, QStringLiteral("InfoFrequency"),
            grouped(mp3.Frequency(), locale) + " Hz, " + mp3.ChannelModeText()),
        line(id3, QStringLiteral("InfoBitrate"), QString::number(mp3.Bitrate()) + " kBit"),
        QStringLiteral("\u00B7 %1 %2 \u00E1 %3 Byte")
            .arg(mp3.Frames())
            .arg(getLngText(id3, QStringLiteral("InfoFrames")))
            .arg(mp3.FrameSize()),
        line(id3, QStringLiteral("InfoCopyright"), mp3.Copyright() ? "X" : "-"),
        line(id3, QStringLiteral("InfoProtected"), mp3.CRCProtected() ? "X" : "-"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace kalvo
