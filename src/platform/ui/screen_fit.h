#pragma once

namespace kalvo {

// From now on every window of the application is kept inside the available area of its
// screen as it opens. A size larger than that area (designed, remembered or taken from
// another window) is reduced to it, and a fixed size that cannot fit becomes resizable, so
// that no button is cut off; then the window is moved inside the area. Maximised, full-screen
// and minimised windows are the window system's to place, and popups place themselves.
// Once per application; later calls do nothing.
void keepWindowsOnScreen();

} // namespace kalvo
