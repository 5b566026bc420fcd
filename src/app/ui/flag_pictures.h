#pragma once

#include <QPixmap>

namespace kalvo {

// The flag picture of a language file's [Main] "lngicon": 1 to 17 stand for "ger", "eng",
// "ned", "esp", "fra", "fin", "bel", "dan", "ita", "nor", "swe", "tur", "rus", "por", "kor",
// "mal" and "lt"; any other number has none (a null picture).
QPixmap flagPicture(int index);

} // namespace kalvo
