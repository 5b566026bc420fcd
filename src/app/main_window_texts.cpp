/*
 * Forwards text queries to one registered provider through a plain pointer, so a provider must be
 * unregistered or replaced before it is destroyed.
 */
#include "app/main_window_texts.h"

namespace kalvo {

namespace {

const MainWindowTexts* g_provider = nullptr;

} // namespace

void setMainWindowTexts(const MainWindowTexts* provider)
{
    g_provider = provider;
}

QString mainMenuCaption(const QString& menuName)
{
    return g_provider ? g_provider->menuCaption(menuName) : QString();
}

QString mainApplyScopeText()
{
    return g_provider ? g_provider->applyScopeText() : QString();
}

} // namespace kalvo
