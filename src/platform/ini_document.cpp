/*
 * Parses INI lines into an index of line numbers and edits the lines through it. buildIndex()
 * classifies each line as a header, a key or other text and records positions under case-folded
 * names; value() and setValue() then go from section to key to line. The index holds positions,
 * not text, so it is right only for the current m_lines, and setValue() rebuilds it after each
 * edit.
 */
#include "platform/ini_document.h"

#include <utility>

namespace kalvo {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString foldName(QStringView name)
{
    return trimProfileBlanks(name).toString().toCaseFolded();
}

// The name of a header line "[name]", trimmed; nullopt for any other line.
std::optional<QStringView> headerName(QStringView line)
{
    const QStringView trimmed = trimProfileBlanks(line);
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    // The last bracket closes the name and what follows it is ignored: in "[Main] ; x" close is 5,
    // so four characters from index 1 give "Main".
    const qsizetype close = trimmed.lastIndexOf(u']');
    if (close < 0)
        return std::nullopt;
    return trimProfileBlanks(trimmed.mid(1, close - 1));
}

// The key of a line "key=value", trimmed; nullopt for a line without "=" or key.
std::optional<QStringView> keyName(QStringView line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QStringView key = trimProfileBlanks(line.first(equals));
    // A line such as "[a=b" has no closing bracket, so it is no header and gets this far; it must
    // not count as a key either.
    if (key.isEmpty() || key.startsWith(u'['))
        return std::nullopt;
    return key;
}

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

QStringView trimProfileBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // Stopping at begin leaves an empty view for text that is all blanks.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

IniDocument::IniDocument(QStringList lines)
    : m_lines(std::move(lines))
{
    buildIndex();
}

void IniDocument::buildIndex()
{
    m_sections.clear();
    m_sectionByName.clear();
    // Lines before the first header, and lines of a repeated section, belong to no
    // section that a look-up can reach.
    qsizetype current = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QStringView line = m_lines[i];
        if (const auto header = headerName(line)) {
            const QString folded = header->toString().toCaseFolded();
            current = -1;
            if (!m_sectionByName.contains(folded)) {
                current = m_sections.size();
                m_sectionByName.insert(folded, current);
                // Content starts at the header itself, so the first key added to an empty section
                // lands directly below it.
                m_sections.append(Section {{}, i});
            }
            continue;
        }
        if (current < 0)
            continue;
        Section& section = m_sections[current];
        if (!trimProfileBlanks(line).isEmpty())
            section.lastContentLine = i;
        if (const auto key = keyName(line)) {
            const QString folded = key->toString().toCaseFolded();
            if (!section.keys.contains(folded))
                section.keys.insert(folded, i);
        }
    }
}

const IniDocument::Section* IniDocument::findSection(QStringView name) const
{
    const auto it = m_sectionByName.constFind(foldName(name));
    return it == m_sectionByName.cend() ? nullptr : &m_sections[*it];
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const Section* found = findSection(section);
    if (!found)
        return std::nullopt;
    const auto keyIt = found->keys.constFind(foldName(key));
    if (keyIt == found->keys.cend())
        return std::nullopt;
    const QStringView line = m_lines[*keyIt];
    // Only lines with "=" are indexed, so the search succeeds. The first one splits the line: "a =
    // b=c" gives "b=c".
    return trimProfileBlanks(line.sliced(line.indexOf(u'=') + 1)).toString();
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = trimProfileBlanks(section).toString();
    const QString keyText = trimProfileBlanks(key).toString();
    const Section* found = findSection(sectionName);
    if (!found) {
        // A blank line before the new header, as the tidying would put there anyway.
        if (!m_lines.isEmpty() && !trimProfileBlanks(m_lines.last()).isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + sectionName + u']');
        m_lines.append(keyText + u'=' + value);
    } else if (const auto keyIt = found->keys.constFind(keyText.toCaseFolded());
               keyIt != found->keys.cend()) {
        QString& line = m_lines[*keyIt];
        // Blanks around the old key go: "  Name = old" set to "new" becomes "Name=new".
        line = trimProfileBlanks(QStringView(line).first(line.indexOf(u'='))).toString() + u'=' + value;
    } else {
        m_lines.insert(found->lastContentLine + 1, keyText + u'=' + value);
    }
    // An insertion shifts the lines after it, and this also invalidates found.
    buildIndex();
}

bool IniDocument::isStorableSectionName(QStringView name)
{
    const QStringView trimmed = trimProfileBlanks(name);
    return !trimmed.isEmpty() && !hasLineBreak(trimmed) && !trimmed.contains(u']');
}

bool IniDocument::isStorableKeyName(QStringView name)
{
    const QStringView trimmed = trimProfileBlanks(name);
    // "a=b" would be read back as key "a", and "[x]" followed by "=1" as a header.
    return !trimmed.isEmpty() && !hasLineBreak(trimmed) && !trimmed.contains(u'=')
        && !trimmed.startsWith(u'[');
}

} // namespace kalvo
