#pragma once

#include <QStringView>

namespace kalvo {

// The product name that the version data of the program carry and a few fixed texts show.
inline constexpr QStringView ProductName = u"Kalvo";

} // namespace kalvo
