#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include "support/TestDir.h"

namespace kalvo::test {

// Writes a picture of one colour into the folder, in the format its name's extension gives;
// returns its path, or "" when it could not be written.
inline QString writePicture(const TestDir& dir, const QString& name, QSize size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = dir.filePath(name);
    return picture.save(path) ? path : QString();
}

} // namespace kalvo::test
