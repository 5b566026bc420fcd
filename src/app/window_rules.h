#pragma once

#include <optional>
#include <vector>

#include <QString>

namespace kalvo {

// A text that a window's own rule puts on one of its controls after translation.
struct ControlTextRule final {
    enum class Target { Caption, ToolTip };
    QString name;
    int index = -1;
    Target target = Target::Caption;
    QString text;
};

// What the rule of a window section sets after its controls are translated: the window
// caption (nothing when the rule keeps it) and texts of single controls. The rules take the
// main window's menu captions and apply scope as they stand now, and set their values even
// when a text they read is empty. A section without a rule gives nothing.
struct WindowRule final {
    std::optional<QString> caption;
    std::vector<ControlTextRule> controls;
};

WindowRule windowRule(const QString& windowSection);

} // namespace kalvo
