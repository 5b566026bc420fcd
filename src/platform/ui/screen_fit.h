#pragma once

namespace kalvo {

// From now on every window of the application is kept inside the available area of its
// screen as it opens, and again whenever the program makes it larger while it is shown. A
// size larger than that area (designed, remembered, taken from another window or grown to) is
// reduced to it, and a fixed size that cannot fit becomes resizable, so that no button is cut
// off; then the window is moved inside the area. A window shown before the window system
// framed it is moved back inside once more when its frame turns out to leave the area. A
// shown window is moved only when such a growth or its frame takes it off the area, and only
// as far as back inside; what the user moves or sizes is left as it is. Maximised,
// full-screen and minimised windows are the window system's to place, and popups place
// themselves.
// Once per application; later calls do nothing.
void keepWindowsOnScreen();

} // namespace kalvo
