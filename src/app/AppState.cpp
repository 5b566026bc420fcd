/*
 * Keeps one AppState, built on first use; a reset assigns defaults in place, so references stay
 * valid.
 */
#include "app/AppState.h"

namespace kalvo {

namespace {
AppState& instance()
{
    static AppState state;
    return state;
}
} // namespace

AppState& appState()
{
    return instance();
}

void resetAppState()
{
    instance() = AppState {};
}

} // namespace kalvo
