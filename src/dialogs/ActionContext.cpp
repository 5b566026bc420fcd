#include "dialogs/ActionContext.h"

namespace kalvo {

namespace {

ActionContext* g_context = nullptr;

} // namespace

void setActionContext(ActionContext* context)
{
    g_context = context;
}

ActionContext* actionContext()
{
    return g_context;
}

ApplyScope applyScopeOf(const ActionContext& context)
{
    return static_cast<ApplyScope>(context.applyScopeIndex());
}

ApplyEnvironment applyEnvironmentOf(ActionContext& context)
{
    ApplyEnvironment environment;
    environment.refreshPreview = [&context] { context.refreshPreview(); };
    environment.showStatus = [&context](const QString& text) { context.showStatus(text); };
    return environment;
}

} // namespace kalvo
