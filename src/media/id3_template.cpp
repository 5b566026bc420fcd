/*
 * Turns a template field's value into the text for one file and the value to carry on to the next.
 * Whole-value markers are settled first; other text has its placeholders filled before it is
 * expanded.
 */
#include "media/id3_template.h"

#include "core/replace_text.h"

namespace kalvo {

TemplateKind templateKind(const QString& value, const TemplateMarkers& markers)
{
    if (value == markers.keep)
        return TemplateKind::Keep;
    if (value == markers.remove)
        return TemplateKind::Delete;
    return TemplateKind::Other;
}

ResolvedField resolveTextTemplate(const QString& value, const QString& original,
    const TemplateMarkers& markers, const std::function<QString(const QString&)>& expand)
{
    switch (templateKind(value, markers)) {
    case TemplateKind::Keep:
        return {original, value};
    case TemplateKind::Delete:
        return {QString(), value};
    case TemplateKind::Other:
        break;
    }
    const QString placeholder = QString::fromUtf16(OriginalPlaceholder);
    const QString stored = replaceText(value, markers.keep, placeholder);
    // Filled from the stored form, which keeps the placeholder for the next file: "<Original>
    // live" with original "Song" gives "Song live".
    const QString structure = replaceText(stored, placeholder, original, 1, ReplaceAll, 1);
    if (structure.isEmpty())
        return {QString(), stored};
    // Without an expander the filled text is the result.
    return {expand ? expand(structure) : structure, stored};
}

} // namespace kalvo
