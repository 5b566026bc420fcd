#pragma once

#include <QStringView>

namespace kalvo {

// The product name that the version data of the program carry and a few fixed texts show.
inline constexpr QStringView ProductName = u"Kalvo";
// The legal notice of the program's version data.
inline constexpr QStringView LegalCopyright = u"Copyright \u00A9 2026 ZQ-Software";
// The maker's web page, which the about window links to.
inline constexpr QStringView MakerWebAddress = u"https://zq-software.example";

} // namespace kalvo
