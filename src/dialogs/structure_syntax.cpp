/*
 * Checks a name structure in stages: bracket order, then the UC and LC pairs, then a trial
 * expansion of row 0. A stage runs only when the one before it passed, and failures collect in one
 * StructureCheck as message keys with values. Those values already hold translated text, while the
 * message around them is looked up later by structureMessageText.
 */
#include "dialogs/structure_syntax.h"

#include <vector>

#include "app/language.h"
#include "core/case_mapping.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"

namespace kalvo {

namespace {

QString messageText(const char16_t* key)
{
    return getLngText(QStringLiteral("Messages"), QString::fromUtf16(key));
}

// Line breaks of a message box on this platform.
const QString TwoLineBreaks = QStringLiteral("\n\n");

std::vector<qsizetype> positionsOf(const QString& text, const QString& marker)
{
    std::vector<qsizetype> positions;
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1))
        positions.push_back(at);
    return positions;
}

bool pairsInOrder(const std::vector<qsizetype>& openings, const std::vector<qsizetype>& closings)
{
    if (openings.empty() && closings.empty())
        return true;
    if (openings.size() != closings.size())
        return false;
    // The k-th opening belongs to the k-th closing, as both lists ascend. "<UC><UC></UC></UC>"
    // gives openings 0, 4 and closings 8, 13: the second pair fails because 4 lies before 8.
    for (std::size_t k = 0; k < openings.size(); ++k) {
        if (closings[k] < openings[k])
            return false;
        if (k > 0 && openings[k] < closings[k - 1])
            return false;
    }
    return true;
}

// Step 1: every "<" opens a tag that a ">" closes before the next "<".
bool bracketsInOrder(const QString& structure, StructureCheck& check)
{
    bool inTag = false;
    for (qsizetype k = 0; k < structure.size(); ++k) {
        const QChar c = structure[k];
        if (c != u'<' && c != u'>')
            continue;
        // True for "<" inside a tag and for ">" outside one. In "a>b" the message names position
        // 2, counted from 1, while errorAt is 1.
        if ((c == u'<') == inTag) {
            check.messages.append({QStringLiteral("msgErrorStructure1"),
                {QString::number(k + 1), messageText(u"msgCheckInput")}});
            check.errorAt = k;
            return false;
        }
        inTag = !inTag;
    }
    if (inTag) {
        // Being in a tag guarantees that a "<" exists, so the slice from the last one is valid.
        // errorAt keeps its -1 here.
        check.messages.append({QStringLiteral("msgErrorStructure2"),
            {structure.sliced(structure.lastIndexOf(u'<')), messageText(u"msgCheckInput")}});
        return false;
    }
    return true;
}

bool tagPairsInOrder(const QString& structure, const QString& tag, StructureCheck& check)
{
    if (checkTagPairs(structure, tag))
        return true;
    check.messages.append({QStringLiteral("msgErrorStructure4"),
        {u'<' + tag + u'>', QStringLiteral("</") + tag + u'>',
            TwoLineBreaks + messageText(u"msgCorrectSyntax")}});
    return false;
}

} // namespace

bool checkTagPairs(const QString& structure, const QString& tag)
{
    // Both texts are folded the same way, so "<uc>" closed by "</Uc>" counts as a pair.
    const QString text = toUpperSimple(structure);
    const QString code = toUpperSimple(tag);
    return pairsInOrder(
        positionsOf(text, u'<' + code + u'>'), positionsOf(text, QStringLiteral("</") + code + u'>'));
}

StructureCheck checkStructureSyntax(FileListStore& store, const QString& structure)
{
    StructureCheck check;
    // The default is true, so it is cleared first: every early return below then reports failure.
    check.passed = false;
    if (!bracketsInOrder(structure, check))
        return check;
    // Both are checked, so that the user hears of both at once.
    const bool upper = tagPairsInOrder(structure, QStringLiteral("UC"), check);
    const bool lower = tagPairsInOrder(structure, QStringLiteral("LC"), check);
    if (!upper || !lower)
        return check;
    // The expansion needs a row to work on. With an empty list an unknown placeholder goes
    // unnoticed and the structure passes.
    if (!store.isEmpty()) {
        const QString expanded = expandNameStructure(store, 0, structure);
        if (expanded.contains(u'<') || expanded.contains(u'>')) {
            check.messages.append({QStringLiteral("msgErrorStructure3"),
                {messageText(u"msgCheckInput") + TwoLineBreaks + messageText(u"msgCorrectSyntax")}});
            return check;
        }
    }
    check.passed = true;
    return check;
}

QString structureMessageText(const StructureMessage& message)
{
    return getLngTextList(QStringLiteral("Messages"), message.key, message.values);
}

} // namespace kalvo
