#pragma once

#include <cstdint>

class QImage;
class QSize;
class QWidget;

namespace kalvo {

class Form;

// The colour pair of the gradient background every caller passes: a blue and white.
inline constexpr std::int32_t GradientBlue = 12936202;
inline constexpr std::int32_t GradientWhite = 0xFFFFFF;

// Gives the standard buttons the form has (cmdOK, cmdApply, cmdBack, cmdCancel, cmdHelp,
// cmdNext, cmdSelFormat) their pictures and their tooltips from [Buttons]; a button the
// form lacks is skipped, a missing text gives an empty tooltip.
void setStandardButtons(Form& form);

// Colours the form's background and its frames, labels, check boxes and option buttons;
// -1 takes the configured dialog colour. Colours are Windows colour numbers.
void setDialogColors(Form& form, std::int32_t backColor = -1, std::int32_t foreColor = -1);

// The diagonal two-colour background: colour 1 in the top-left and bottom-right corners,
// colour 2 along the diagonal from the top-right to the bottom-left corner, blending
// linearly in between.
QImage gradientImage(const QSize& size, std::int32_t color1, std::int32_t color2);

// Paints the gradient as the window's background, renewed when the window changes size.
void paintGradient(QWidget* form, std::int32_t color1, std::int32_t color2);

} // namespace kalvo
