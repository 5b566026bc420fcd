#pragma once

#include <QString>

namespace kalvo {

// A tooltip that shows `text` exactly as written. Qt takes a tooltip for rich text whenever
// Qt::mightBeRichText says so, and a file name, folder or tag value may well look like markup
// ("<b>draft.txt", "1 &lt; 2.txt"); such a text is escaped into a paragraph that keeps its
// blanks and line breaks. Any other text comes back unchanged.
QString plainToolTip(const QString& text);

} // namespace kalvo
