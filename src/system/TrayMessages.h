#pragma once

// How the desktop takes down a tray notification that is still shown once
// what it says is over. The tray of X11 (the platform layer's desktop,
// platform/traymessages) shows it as a balloon that an empty message hides;
// macOS's notification centre keeps what it was given, where an empty
// message would be one more notice (system/macos).
namespace TrayMessages {

// Whether an empty message takes the shown one down.
bool emptyMessageWithdrawsTheShownOne();

} // namespace TrayMessages
