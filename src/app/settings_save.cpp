/*
 * Gathers the results of separate settings writes through add(); outcome() hands the first error
 * to the caller, tell() to the user.
 */
#include "app/settings_save.h"

#include "app/language.h"
#include "platform/Prompt.h"

namespace kalvo {

void SettingsSave::add(const Result<void>& written)
{
    if (!written && !m_failure)
        m_failure = written.error();
}

Result<void> SettingsSave::outcome() const
{
    if (m_failure)
        return *m_failure;
    return {};
}

void SettingsSave::tell()
{
    if (!m_failure)
        return;
    PromptRequest request;
    request.text = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgSettingsNotSaved"),
        m_failure->path, m_failure->message);
    request.title = getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention"));
    request.icon = PromptIcon::Warning;
    // Cleared once the request holds its texts but before ask(), so a nested tell() finds nothing.
    m_failure.reset();
    prompts().ask(request);
}

} // namespace kalvo
