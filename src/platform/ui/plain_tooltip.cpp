/*
 * Wraps only text that Qt would render as markup, escaping it before adding tags.
 */
#include "platform/ui/plain_tooltip.h"

#include <QTextDocument>

namespace kalvo {

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace kalvo
