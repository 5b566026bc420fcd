#pragma once

#include <QLocale>
#include <QString>

namespace kalvo {

class clsMP3Infos;

// The eight lines the tag editor shows about a file's MPEG audio data (size, length,
// version and layer, sample rate and channels, bit rate, frames, copyright, CRC), each
// "· label:" with the values lined up behind it, joined by CR LF. Numbers of "#,###" are
// grouped by `locale`, a zero shows as nothing.
QString id3InfoText(const clsMP3Infos& mp3, qint64 fileSize, const QLocale& locale);

} // namespace kalvo
