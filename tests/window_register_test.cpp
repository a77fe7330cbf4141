// Registering the library's window class more than once, and the failure hook hearing a fatal
// start-up failure before its message box. Each case runs in a child process of its own.
#include "support/bmp_writer.h"
#include "support/child_process.h"
#include "support/fatal_messages.h"
#include "tarvik/tarvik.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Tarvik;
using TestSupport::ChildEntry;
using TestSupport::REGISTRATION_FAILED;
using TestSupport::RunChild;

namespace {

constexpr char HOOK_FILE[] = "hook.txt";

// Exit codes: 0 when every fact holds, otherwise the number of the first that failed.
int RegisterFirstEntry()
{
    if (!WindowRegister()) return 1;
    if (!WindowRegister()) return 2;
    OGLWindowSetting(ARROW, "", GENERIC, "");
    if (!CreateOGLWindow("registered first", 320, 240, 32, false)) return 3;
    if (!IsWindow(HWindow)) return 4;
    WNDCLASSEXA button = {};
    button.cbSize = sizeof button;
    if (!GetClassInfoExA(GetModuleHandleA(nullptr), "IMAGEBUTTON", &button)) return 5;
    DeleteOGLWindow();
    // With the first window gone, a new one may be made with the class already there.
    if (!CreateOGLWindow("again", 320, 240, 32, false) || !IsWindow(HWindow)) return 6;
    DeleteOGLWindow();
    return 0;
}
ChildEntry registerFirst("register-first", RegisterFirstEntry);

// A class of the library's name that the library did not register is not taken for its own.
int ForeignClassEntry()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "GLWindow";
    if (!RegisterClassA(&wc)) return 90;
    if (WindowRegister()) return 91;
    CreateOGLWindow("foreign", 320, 240, 32, false);
    return 92; // not reached: the registration failure is fatal
}
ChildEntry foreignClass("foreign-class", ForeignClassEntry);

void WriteReasonToFile(const char* reason)
{
    if (std::FILE* file = std::fopen(HOOK_FILE, "wb")) {
        std::fputs(reason, file);
        std::fclose(file);
    }
}

// The hook hears the fatal text; the box then ends the process.
int HookedFatalEntry()
{
    SetFailureHook(WriteReasonToFile);
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("first", 320, 240, 32, false);
    CreateOGLWindow("second", 320, 240, 32, false);
    return 93; // not reached
}
ChildEntry hookedFatal("hooked-fatal", HookedFatalEntry);

std::string HookFileText()
{
    const std::vector<std::uint8_t> bytes = TestSupport::ReadFileBytes(HOOK_FILE);
    return {bytes.begin(), bytes.end()};
}

TEST(WindowRegisterTest, RegisteringBeforeCreatingTheWindowIsNotFatal)
{
    const TestSupport::ChildResult result = RunChild("register-first");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u) << "first failing check";
    EXPECT_TRUE(result.boxes.empty());
}

TEST(WindowRegisterTest, AForeignClassOfTheSameNameStaysAFatalRegistrationFailure)
{
    const TestSupport::ChildResult result = RunChild("foreign-class");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1u);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].text, REGISTRATION_FAILED);
}

TEST(WindowRegisterTest, TheFailureHookHearsAFatalTextBeforeItsBox)
{
    std::remove(HOOK_FILE);
    std::string heardBeforeBox;
    const TestSupport::ChildResult result =
        RunChild("hooked-fatal", [&heardBeforeBox](const TestSupport::MessageBoxSeen&) {
            heardBeforeBox = HookFileText();
            return IDOK;
        });
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1u);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].text, REGISTRATION_FAILED);
    EXPECT_EQ(heardBeforeBox, REGISTRATION_FAILED);
}

} // namespace
