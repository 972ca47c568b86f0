#pragma once
// The windows' blocks on the global queue: the status window's camera read, the preferences' save, a settings
// backup or restore and the status icon's connection check. Such a block may outlive the window that started it,
// so it reaches the window only through the main queue after checking that the window is still there. Each one is
// counted while it waits or runs, so that the application's shutdown can wait for the last of them before the
// camera session and the bridge they use go.
#include <functional>

void RunWindowWork(std::function<void()> block);
// Returns once no counted block waits or runs; on the main thread the main run loop keeps turning meanwhile.
void WaitForWindowWork();
