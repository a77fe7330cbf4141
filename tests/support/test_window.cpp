/*
 * EnsureTestWindow configures the library, then creates the window and pumps messages, once per
 * process behind a static flag; PumpMessages drains this thread's queue without waiting.
 */
#include "support/test_window.h"

namespace TestSupport {

void EnsureTestWindow()
{
    static bool created = false;
    if (created) return;
    created = true;
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow(TEST_WINDOW_TITLE, 800, 600, 32, false);
    PumpMessages();
}

void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace TestSupport
