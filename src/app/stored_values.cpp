/*
 * Decides where dialog values are stored and turns stored text back into numbers and selections. A
 * save first gets its file and section from openValuesTarget() and then writes under
 * controlValueKey() names; a restore reads valuesSourceFile() and parses with storedNumber() or
 * storedSelection(). The paths are taken from the shared application and script state at each
 * call, so that state must be filled beforehand.
 */
#include "app/stored_values.h"

#include <algorithm>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "app/settings_store.h"

namespace kalvo {

QString encodeStoredText(const QString& text)
{
    QString result = text;
    return result.replace(u' ', QChar(StoredBlank));
}

QString decodeStoredText(const QString& text)
{
    QString result = text;
    return result.replace(QChar(StoredBlank), u' ');
}

QString controlValueKey(const QString& name, int index)
{
    return index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index);
}

Result<ValuesTarget> openValuesTarget(const QString& section, ValuesPlace target)
{
    if (target == ValuesPlace::Settings)
        return ValuesTarget {appState().strSettingsFile, section};
    const QString file = scriptState().strScriptRecFile;
    const QString main = QStringLiteral("Main");
    // A recording file without its start value would otherwise get a step 0 that no
    // player ever reads.
    const std::int32_t steps = std::max(0, readIniLong(main, QStringLiteral("Steps"), file)) + 1;
    const QString step = QString::number(steps);
    // "Steps" goes up only after this write has succeeded, so a failure here leaves the count as
    // it was and the next save takes the same number again.
    if (auto written = writeIniValue(step, QStringLiteral("Type"), section, file); !written)
        return written.error();
    if (auto written = writeIniValue(main, QStringLiteral("Steps"), steps, file); !written)
        return written.error();
    return ValuesTarget {file, step};
}

QString valuesSourceFile(ValuesPlace source)
{
    return source == ValuesPlace::Settings ? appState().strSettingsFile : scriptState().strScriptFile;
}

std::optional<std::int32_t> storedNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::vector<int> storedSelection(const QString& text, int count)
{
    std::vector<int> indices;
    for (const QString& part : text.split(u',')) {
        const std::optional<std::int32_t> index = storedNumber(part);
        // With five items, "0,2,9,1" gives 0 and 2: the 9 ends the reading. An empty text splits
        // into one empty part and so gives no indices.
        if (!index || *index < 0 || *index >= count)
            break;
        indices.push_back(*index);
    }
    return indices;
}

} // namespace kalvo
