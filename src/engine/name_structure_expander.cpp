#include "engine/name_structure_expander.h"

#include <algorithm>

#include "app/name_split.h"
#include "app/text_helpers.h"
#include "engine/case_tags.h"
#include "engine/detail/Expansion.h"
#include "engine/tag_arguments.h"
#include "filelist/FileListStore.h"
#include "media/clsMdlEXIF.h"

namespace kalvo {

namespace {

// The first pair of markers goes when it encloses nothing, or a lone lower-case "x" between
// blanks (what the EXIF size placeholders leave for a file without EXIF data).
QString dropEmptyMarkerPair(const QString& text)
{
    static const QString Marker = QStringLiteral("<IntChar>");
    const qsizetype first = text.indexOf(Marker);
    if (first < 0)
        return text;
    const qsizetype inside = first + Marker.size();
    const qsizetype second = text.indexOf(Marker, inside);
    if (second < 0)
        return text;
    const QString enclosed = trimBlanks(text.sliced(inside, second - inside));
    if (!enclosed.isEmpty() && enclosed != u"x")
        return text;
    return text.first(first) + text.sliced(second + Marker.size());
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
    QString result = dropEmptyMarkerPair(e.text.text());
    result = withoutControlCharacters(applyCaseTags(result));

    // The next expansion must never see this row's EXIF data.
    releaseObjEXIF();
    return result;
}

} // namespace kalvo
