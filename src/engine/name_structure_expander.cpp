#include "engine/name_structure_expander.h"

#include <algorithm>

#include "core/IntCharMarker.h"
#include "core/name_split.h"
#include "core/tag_arguments.h"
#include "core/text_helpers.h"
#include "engine/case_tags.h"
#include "engine/detail/Expansion.h"
#include "filelist/FileListStore.h"
#include "media/clsMdlEXIF.h"

namespace kalvo {

namespace {

// Whether the text between the first pair of markers holds a placeholder before expansion.
bool firstMarkerPairHoldsPlaceholder(const QString& text)
{
    const QString& marker = detail::intCharMarker();
    const qsizetype first = text.indexOf(marker);
    if (first < 0)
        return false;
    const qsizetype inside = first + marker.size();
    const qsizetype second = text.indexOf(marker, inside);
    return second >= 0 && QStringView(text).sliced(inside, second - inside).contains(u'<');
}

// The first pair of markers goes with its text when that text is empty, or, when it came
// from a placeholder, a lone lower-case "x" once trimmed: what the EXIF size placeholders
// leave for a file without EXIF data. A lone blank stays, and so does an "x" the user wrote.
QString dropEmptyMarkerPair(const QString& text, bool fromPlaceholder)
{
    const QString& marker = detail::intCharMarker();
    const qsizetype first = text.indexOf(marker);
    if (first < 0)
        return text;
    const qsizetype inside = first + marker.size();
    const qsizetype second = text.indexOf(marker, inside);
    if (second < 0)
        return text;
    const QString enclosed = text.sliced(inside, second - inside);
    const bool empty = enclosed.isEmpty() || (fromPlaceholder && trimBlanks(enclosed) == u"x");
    if (!empty)
        return text;
    return text.first(first) + text.sliced(second + marker.size());
}

QString withoutControlCharacters(QString text)
{
    // Most names hold none, and removing nothing would still copy the text.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 32; }))
        text.removeIf([](QChar c) { return c.unicode() < 32; });
    return text;
}

void expandSimplePlaceholders(detail::Expansion& e)
{
    e.text.replaceNoCase(QStringLiteral("<ext>"), e.extension);
    e.text.replaceNoCase(QStringLiteral("<.ext>"), getExtension(e.newName, WithDot::Yes));
    e.text.replaceNoCase(QStringLiteral("<blank>"), QStringLiteral(" "));
}

} // namespace

QString expandNameStructure(FileListStore& store, int index, const QString& structure, const QLocale& locale)
{
    const FileRow& row = store.row(index);
    const QString newName = row.newName();
    detail::Expansion e {store, index, locale, row.key(), newName, getNameWithoutExt(newName),
        getExtension(newName, WithDot::No), row.folder(),
        detail::WorkingText(structure.isEmpty() ? newName : structure), false, false, std::nullopt, false};

    detail::expandPathPlaceholders(e);
    detail::expandNamePlaceholders(e);
    expandSimplePlaceholders(e);
    detail::loadExifWhenNeeded(e);
    detail::expandExifPlaceholders(e);
    detail::expandMessagePlaceholders(e);
    detail::expandDatePlaceholders(e);
    detail::expandShortNamePlaceholders(e);
    detail::expandCrcPlaceholders(e);
    detail::expandMp3Placeholders(e);
    const bool fromPlaceholder = firstMarkerPairHoldsPlaceholder(structure.isEmpty() ? newName : structure);
    QString result = dropEmptyMarkerPair(e.text.text(), fromPlaceholder);
    result = withoutControlCharacters(applyCaseTags(result));

    // The next expansion must never see this row's EXIF data.
    releaseObjEXIF();
    return result;
}

} // namespace kalvo
