#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kalvo {

// The lines of an INI file with an index of its sections and keys, matched the way the
// desktop profile functions match them: section and key names without regard to case,
// only the first section of a name is looked in, and in it the first key of a name.
// Every line that is not a header or a key (comments, blank and unknown lines) is kept as
// it stands, so an edit changes only the line it is about.
class IniDocument final {
public:
    IniDocument() = default;
    explicit IniDocument(QStringList lines);

    const QStringList& lines() const { return m_lines; }

    // The value of the key, blanks (spaces and tabs) removed at both ends; nullopt when
    // the section or the key is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;

    // Sets the key to the value: the line of the first matching key is replaced (keeping
    // the key's spelling in the file), else the key is appended after the last non-blank
    // line of its section, else the section is appended at the end of the file. The
    // caller passes names that can be stored (see isStorableSectionName/isStorableKeyName)
    // and a value without line breaks.
    void setValue(const QString& section, const QString& key, const QString& value);

    // Names that survive a write and a read: not blank, no line break, no "]" in a
    // section name, no "=" in a key name, and a key that cannot be taken for a header.
    static bool isStorableSectionName(QStringView name);
    static bool isStorableKeyName(QStringView name);

private:
    struct Section final {
        // Case-folded key name -> line of its first occurrence.
        QHash<QString, qsizetype> keys;
        // The header line, or the last line of the section that is not blank.
        qsizetype lastContentLine = 0;
    };

    void buildIndex();
    const Section* findSection(QStringView name) const;

    QStringList m_lines;
    // The sections in file order, the first occurrence of each name only.
    QList<Section> m_sections;
    // Case-folded section name -> index in m_sections.
    QHash<QString, qsizetype> m_sectionByName;
};

// Blanks as the profile functions see them: spaces and tabs. Other white space (a
// no-break space, the stored-blank marker U+0090) is part of the value.
QStringView trimProfileBlanks(QStringView text);

} // namespace kalvo
