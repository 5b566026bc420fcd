#pragma once

#include <QStringList>

namespace kalvo {

// The ID3 genre names, index = genre number: the ID3v1 genres 0 to 79, their common
// extension 80 to 147, and 148 "Unknown".
QStringList genreNames();

} // namespace kalvo
