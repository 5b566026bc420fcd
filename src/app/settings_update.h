#pragma once

namespace kalvo {

// Applies the settings update file "update.zqp" of the program folder to the settings file
// once per version of the update, tidies the settings file and deletes the update file.
// Does nothing when there is no update file. Malformed entries (too few fields, an empty
// section or key, a copy of a key onto itself) are passed over.
void applySettingsUpdate();

} // namespace kalvo
