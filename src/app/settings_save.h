#pragma once

#include <optional>

#include "platform/Result.h"

namespace kalvo {

// The writes of one save of the settings (the main window's close, the options' OK). A
// settings file that refuses them is told once for the save, not once for each key, as a
// history that cannot be written is told once for a rename run.
class SettingsSave final {
public:
    // Keeps the first failure. The writes after it are still made: each key stands alone,
    // and one that can be stored is worth storing.
    void add(const Result<void>& written);
    // The first failure, or success when every write held.
    Result<void> outcome() const;
    // Tells the first failure through the prompt service and forgets it, so that a save
    // is told at most once; nothing when every write held.
    void tell();

private:
    std::optional<Error> m_failure;
};

} // namespace kalvo
