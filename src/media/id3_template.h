#pragma once

#include <functional>

#include <QString>

namespace kalvo {

// The two values a tag template field may hold besides text: keep the file's value, or
// delete it. Their texts are "<" + a menu caption + ">" and compare exactly.
struct TemplateMarkers final {
    QString keep;
    QString remove;
};

enum class TemplateKind { Keep, Delete, Other };

// What a whole field text means in a template.
TemplateKind templateKind(const QString& value, const TemplateMarkers& markers);

// One text field resolved for one file.
struct ResolvedField final {
    QString text;
    // The template value to keep for the next file: a keep value inside a longer value
    // becomes "<Original>".
    QString storedValue;
};

// The placeholder for the field's own text as loaded from the file, in any letter case.
inline constexpr char16_t OriginalPlaceholder[] = u"<Original>";

// Resolves a text field's template value for a file whose field held `original`: the keep
// value gives the original, the delete value an empty text; anything else has its keep
// values turned into "<Original>", every "<Original>" replaced by the original, and the
// result expanded by `expand` (the name-structure expander for the file's row). A value
// that is empty by then stays empty, instead of the expander's fallback to the file name.
ResolvedField resolveTextTemplate(const QString& value, const QString& original,
    const TemplateMarkers& markers, const std::function<QString(const QString&)>& expand);

} // namespace kalvo
