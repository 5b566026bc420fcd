/*
 * Keeps one process-wide context pointer, null at first; setting it replaces the previous.
 */
#include "dialogs/ActionContext.h"

namespace kalvo {

namespace {

ActionContext* g_context = nullptr;

} // namespace

ActionContext* actionContext()
{
    return g_context;
}

void setActionContext(ActionContext* context)
{
    g_context = context;
}

} // namespace kalvo
