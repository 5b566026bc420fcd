#include "engine/apply_text_actions.h"

#include "app/AppState.h"
#include "core/IntCharMarker.h"
#include "core/name_split.h"
#include "core/replace_text.h"
#include "core/text_helpers.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"

namespace kalvo {

namespace {

// Counts in characters, so that a pair is replaced whole or kept whole.
QString replaceByPosition(const QString& name, const ReplaceRequest& request)
{
    const qsizetype n = characterCount(name);
    switch (request.positions) {
    case ReplacePositions::FirstCount:
        if (request.countFirst > n)
            return {};
        return request.replacement + name.sliced(unitsBefore(name, request.countFirst));
    case ReplacePositions::LastCount:
        if (request.countLast > n)
            return {};
        return name.first(unitsBefore(name, n - qMax(0, request.countLast))) + request.replacement;
    case ReplacePositions::Range: {
        const qsizetype first = qMax(1, qMin(request.first, request.last));
        const qsizetype last = qMax(request.first, request.last);
        return name.first(unitsBefore(name, first - 1)) + request.replacement
            + name.sliced(unitsBefore(name, last));
    }
    }
    return {};
}

// A character outside the basic plane, in the name or in the set, is taken as the one
// character it is: never one of its halves.
QString replaceCharacters(const QString& name, const ReplaceRequest& request, bool inSet)
{
    QString result;
    result.reserve(name.size());
    for (qsizetype at = 0; at < name.size(); ++at) {
        const QChar unit = name.at(at);
        if (!unit.isSurrogate()) {
            if (request.find.contains(unit) == inSet)
                result += request.replacement;
            else
                result += unit;
            continue;
        }
        const QStringView c = QStringView(name).sliced(at, characterSizeAt(name, at));
        // A pair found in the set is a whole character there too; an unpaired half must
        // stand alone.
        const bool found = c.size() == 2 ? request.find.contains(c) : charactersOf(request.find).contains(c);
        if (found == inSet)
            result += request.replacement;
        else
            result += c;
        at += c.size() - 1;
    }
    return result;
}

QString replaceInName(const QString& name, const ReplaceRequest& request)
{
    switch (request.mode) {
    case ReplaceMode::Text:
        return replaceText(name, request.find, request.replacement);
    case ReplaceMode::Positions:
        return replaceByPosition(name, request);
    case ReplaceMode::CharactersInSet:
        return replaceCharacters(name, request, true);
    case ReplaceMode::CharactersNotInSet:
        return replaceCharacters(name, request, false);
    }
    return {};
}

// The new name expanded as a name structure, the way the expander reads a row: from the
// row's own new name, which therefore holds `name` while it works.
QString expandedInRow(
    FileListStore& store, int index, const QString& name, const QString& before, const QLocale& locale)
{
    store.setText(index, SubItem::NewName, name);
    QString expanded = expandNameStructure(store, index, QString(), locale);
    // The scope loop writes what the action returns, and compares it with `before`.
    store.setText(index, SubItem::NewName, before);
    return expanded;
}

// The class membership tests of the insert action, read once per call.
class CharacterClasses final {
public:
    CharacterClasses()
        : m_upper(appState().strUpperLetters)
        , m_lower(appState().strLetters)
        , m_digits(appState().strDigits)
    { }

    bool belongs(QStringView c, CharacterClass cls) const
    {
        switch (cls) {
        case CharacterClass::UpperLetters:
            return m_upper.contains(c);
        case CharacterClass::LowerLetters:
            return m_lower.contains(c);
        case CharacterClass::Digits:
            return m_digits.contains(c);
        case CharacterClass::Other:
            return c != u" " && !m_upper.contains(c) && !m_lower.contains(c) && !m_digits.contains(c);
        }
        return false;
    }

private:
    QString m_upper;
    QString m_lower;
    QString m_digits;
};

// Text before (or after) the characters of the selected classes; with onlyOnce, only at
// the edge of each run of one class.
QString insertAroundClasses(
    const QString& name, const InsertRequest& request, const CharacterClasses& classes, bool before)
{
    const QList<QStringView> characters = charactersOf(name);
    const qsizetype n = characters.size();
    QString result;
    result.reserve(name.size() * 2);
    for (qsizetype i = 0; i < n; ++i) {
        const QStringView c = characters.at(i);
        if (!before)
            result += c;
        for (int k = 0; k < 4; ++k) {
            const auto cls = static_cast<CharacterClass>(k);
            if (!request.classes[std::size_t(k)] || !classes.belongs(c, cls))
                continue;
            const qsizetype neighbour = before ? i - 1 : i + 1;
            const bool runEdge
                = neighbour < 0 || neighbour >= n || !classes.belongs(characters.at(neighbour), cls);
            if (runEdge || !request.onlyOnce)
                result += request.text;
        }
        if (before)
            result += c;
    }
    return result;
}

QString insertInName(const QString& name, const InsertRequest& request, const CharacterClasses& classes)
{
    switch (request.mode) {
    case InsertMode::AtPosition: {
        const qsizetype n = characterCount(name);
        const qsizetype k = unitsBefore(name, request.fromEnd ? n - request.position : request.position);
        return name.first(k) + request.text + name.sliced(k);
    }
    case InsertMode::BeforeClass:
        return insertAroundClasses(name, request, classes, true);
    case InsertMode::AfterClass:
        return insertAroundClasses(name, request, classes, false);
    case InsertMode::AtStart:
        return request.text + name;
    case InsertMode::AtEnd:
        return name + request.text;
    }
    return name;
}

} // namespace

void applyReplace(FileListStore& store, ApplyScope scope, const ReplaceRequest& request,
    const ApplyEnvironment& environment)
{
    runScopeLoop(store, scope, environment, [&](int index, const QString& newName) -> std::optional<QString> {
        QString name;
        QString extension;
        splitNameExt(newName, name, extension);
        const QString replaced = replaceInName(name, request);
        const QString written = replaced.isEmpty() ? newName : replaced + extension;
        if (!written.contains(u'<'))
            return written;
        return expandedInRow(store, index, written, newName, environment.locale);
    });
}

void applyInsert(
    FileListStore& store, ApplyScope scope, const InsertRequest& request, const ApplyEnvironment& environment)
{
    const CharacterClasses classes;
    runScopeLoop(store, scope, environment, [&](int index, const QString& newName) -> std::optional<QString> {
        QString name;
        QString extension;
        splitNameExt(newName, name, extension);
        const QString inserted = insertInName(name, request, classes) + extension;
        const QString expanded = expandedInRow(store, index, inserted, newName, environment.locale);
        splitNameExt(expanded, name, extension);
        if (environment.yieldToEvents)
            environment.yieldToEvents();
        return detail::resolveIntCharMarkers(name, request.separator) + extension;
    });
}

} // namespace kalvo
