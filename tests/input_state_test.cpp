// The input module alone: key table, button state, drag and mouse-look arithmetic, driven by
// plain numbers without a window or messages.
#include "input.h"
#include "tarvik/tarvik.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

using namespace Tarvik;

namespace {

constexpr std::int32_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

// Every test starts from the state a program starts with, the mouse factor aside.
class InputStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        savedWidth_ = Width;
        savedHeight_ = Height;
        ResetInputState();
    }
    void TearDown() override
    {
        Width = savedWidth_;
        Height = savedHeight_;
        MouseFree = false;
    }

    static void ResetInputState()
    {
        std::fill(std::begin(SetKey), std::end(SetKey), false);
        SetMX = SetMY = SetOMX = SetOMY = 0;
        LeftMouseDown = RightMouseDown = LeftMouseDown2 = RightMouseDown2 = false;
        MouseFree = false;
        XCoord = YCoord = ZCoord = 0;
        XRot = YRot = Depth = XRot2 = YRot2 = Depth2 = 0;
        MSpeed = 1;
        MPos = {0, 0};
    }

private:
    std::int32_t savedWidth_ = 0, savedHeight_ = 0;
};

// ---- keys

TEST_F(InputStateTest, KeysInsideTheTableFollowDownAndUp)
{
    const std::uint64_t edges[] = {0, 1, 27, 'A', 255, 256, KEY_TABLE_SIZE - 2, KEY_TABLE_SIZE - 1};
    for (std::uint64_t key : edges) {
        SCOPED_TRACE(key);
        InputKeyDown(key);
        EXPECT_TRUE(SetKey[key]);
        EXPECT_EQ(std::count(std::begin(SetKey), std::end(SetKey), true), 1);
        InputKeyUp(key);
        EXPECT_FALSE(SetKey[key]);
    }
}

TEST_F(InputStateTest, KeysOutsideTheTableChangeNoEntry)
{
    SetKey['A'] = true;
    SetKey[KEY_TABLE_SIZE - 1] = true;
    bool before[KEY_TABLE_SIZE];
    std::copy(std::begin(SetKey), std::end(SetKey), before);
    // 2^32 + 'A' must not wrap onto the entry for 'A'.
    for (std::uint64_t key : {std::uint64_t(KEY_TABLE_SIZE), std::uint64_t(1000),
                              std::uint64_t(0xFFFFFFFFu), (std::uint64_t(1) << 32) + 'A',
                              std::numeric_limits<std::uint64_t>::max()}) {
        SCOPED_TRACE(key);
        InputKeyDown(key);
        EXPECT_TRUE(std::equal(std::begin(SetKey), std::end(SetKey), before));
        MouseFree = true;
        InputKeyUp(key);
        EXPECT_TRUE(std::equal(std::begin(SetKey), std::end(SetKey), before));
        EXPECT_FALSE(MouseFree) << "any release ends mouse look, even of a code outside the table";
    }
}

TEST_F(InputStateTest, AnyKeyReleaseEndsMouseLookAndPressesDoNot)
{
    MouseFree = true;
    InputKeyDown('W');
    EXPECT_TRUE(MouseFree);
    InputKeyUp('Q'); // a key that was never down
    EXPECT_FALSE(MouseFree);
    EXPECT_TRUE(SetKey['W']);
}

// ---- buttons

TEST_F(InputStateTest, LeftButtonAnchorsAtThePressAndResetsToZeroOnRelease)
{
    InputLeftButtonDown(-12, 34);
    EXPECT_TRUE(LeftMouseDown);
    EXPECT_TRUE(LeftMouseDown2);
    EXPECT_EQ(SetMX, -12);
    EXPECT_EQ(SetMY, 34);
    EXPECT_EQ(XCoord, -12);
    EXPECT_EQ(YCoord, 34);
    InputMouseMove(0, 40);
    EXPECT_EQ(SetMX, -12) << "the press position stays while the button is held";
    EXPECT_EQ(XCoord, 0) << "the drag anchor follows the mouse";
    InputLeftButtonUp();
    EXPECT_FALSE(LeftMouseDown);
    EXPECT_FALSE(LeftMouseDown2);
    EXPECT_EQ(SetMX, 0);
    EXPECT_EQ(SetMY, 0);
    EXPECT_EQ(XCoord, 0);
    EXPECT_EQ(YCoord, 0);
}

TEST_F(InputStateTest, RightButtonAnchorsItsHeightAndKeepsItOnRelease)
{
    InputRightButtonDown(-7);
    EXPECT_TRUE(RightMouseDown);
    EXPECT_TRUE(RightMouseDown2);
    EXPECT_EQ(ZCoord, -7);
    InputRightButtonUp();
    EXPECT_FALSE(RightMouseDown);
    EXPECT_FALSE(RightMouseDown2);
    EXPECT_EQ(ZCoord, -7);
    EXPECT_FALSE(LeftMouseDown);
}

// ---- moves and drags

struct DragCase {
    const char* what;
    bool left, right, mouseFree;
    std::int32_t speed;
    std::int32_t fromX, fromY, toX, toY;
    float xRot, yRot, depth; // changes made by the one move
};

TEST_F(InputStateTest, OneMoveTurnsAndMovesByTheButtonsHeld)
{
    const DragCase cases[] = {
        {"no button", false, false, false, 2, 100, 100, 300, 250, 0, 0, 0},
        {"left, 10 right and 4 down at 2", true, false, false, 2, 100, 100, 110, 104, 4, 10, 0},
        {"left, half a degree a pixel at 1", true, false, false, 1, 0, 0, 1, -1, -0.5f, 0.5f, 0},
        {"left, factor 0 moves nothing", true, false, false, 0, 10, 10, 90, 90, 0, 0, 0},
        {"left, a negative factor turns back", true, false, false, -3, 0, 0, 2, 4, -6, -3, 0},
        {"left, outside the window", true, false, false, 1, -100, -50, -90, -40, 5, 5, 0},
        {"left, mouse look on still turns", true, false, true, 2, 0, 0, 10, 0, 0, 10, 0},
        {"right, 30 down at 2", false, true, false, 2, 50, 50, 50, 80, 0, 0, -6},
        {"right, up brings it further", false, true, false, 1, 0, 50, 999, 40, 0, 0, 1},
        {"right, mouse look on moves nothing", false, true, true, 2, 50, 50, 50, 80, 0, 0, 0},
        {"both buttons", true, true, false, 2, 0, 0, 20, 10, 10, 20, -2},
        {"both, mouse look on: only the turn", true, true, true, 2, 0, 0, 20, 10, 10, 20, 0},
        {"the widest pair of coordinates", true, true, false, 1, INT32_LOW, INT32_LOW, INT32_HIGH,
         INT32_HIGH, 2147483647.5f, 2147483647.5f, -429496729.5f},
        {"and back again", true, true, false, 1, INT32_HIGH, INT32_HIGH, INT32_LOW, INT32_LOW,
         -2147483647.5f, -2147483647.5f, 429496729.5f},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetInputState();
        MSpeed = c.speed;
        MouseFree = c.mouseFree;
        if (c.left) InputLeftButtonDown(c.fromX, c.fromY);
        if (c.right) InputRightButtonDown(c.fromY);
        InputMouseMove(c.toX, c.toY);
        EXPECT_EQ(SetOMX, c.toX);
        EXPECT_EQ(SetOMY, c.toY);
        EXPECT_FLOAT_EQ(XRot, c.xRot);
        EXPECT_FLOAT_EQ(YRot, c.yRot);
        EXPECT_FLOAT_EQ(Depth, c.depth);
        EXPECT_FLOAT_EQ(XRot2, c.xRot) << "the second set changes by the same amounts";
        EXPECT_FLOAT_EQ(YRot2, c.yRot);
        EXPECT_FLOAT_EQ(Depth2, c.depth);
        if (c.left) {
            EXPECT_EQ(XCoord, c.toX);
            EXPECT_EQ(YCoord, c.toY);
        }
        if (c.right) {
            EXPECT_EQ(ZCoord, c.mouseFree ? c.fromY : c.toY);
        }
    }
}

TEST_F(InputStateTest, ADragAddsUpStepByStepAndIsNeitherWrappedNorClamped)
{
    MSpeed = 4;
    InputLeftButtonDown(0, 0);
    for (int step = 1; step <= 100; ++step) InputMouseMove(step * 3, 0);
    EXPECT_FLOAT_EQ(YRot, 600); // 300 pixels at 2 degrees each: beyond a turn and beyond 60
    EXPECT_FLOAT_EQ(XRot, 0);
    InputLeftButtonUp();
    InputMouseMove(5000, 5000);
    EXPECT_FLOAT_EQ(YRot, 600) << "nothing turns once the button is up";
}

// ---- mouse look

TEST_F(InputStateTest, MouseLookCentreIsHalfTheWindowSizeTruncated)
{
    const struct {
        std::int32_t width, height, x, y;
    } cases[] = {{800, 600, 400, 300}, {801, 599, 400, 299}, {1, 1, 0, 0}, {0, 0, 0, 0},
                 {-5, -3, -2, -1}, {INT32_HIGH, INT32_LOW, INT32_HIGH / 2, INT32_LOW / 2}};
    for (const auto& c : cases) {
        Width = c.width;
        Height = c.height;
        const ScreenPoint centre = MouseLookCentre();
        EXPECT_EQ(centre.x, c.x) << c.width;
        EXPECT_EQ(centre.y, c.y) << c.height;
    }
}

struct LookCase {
    const char* what;
    std::int32_t speed;
    std::int32_t cursorX, cursorY; // offsets from the centre
    float xRotBefore, yRotBefore, yRot2Before;
    float xRot, yRot, yRot2; // after the look
};

TEST_F(InputStateTest, MouseLookTurnsByTheCursorOffsetAndHoldsThePitch)
{
    const LookCase cases[] = {
        {"50 right, 20 below at 2", 2, 50, 20, 0, 0, 0, 1.0f, 0.4f, 0.4f},
        {"at the centre nothing turns", 5, 0, 0, 7, -8, 9, 7, -8, 9},
        {"factor 0 turns nothing", 0, 300, 300, 0, 0, 0, 0, 0, 0},
        {"up and left", 1, -100, -100, 0, 0, 0, -1, -1, -1},
        {"the pitch stops at 60", 1, 0, 500, 0, 58, 0, 0, 60, 5},
        {"and at -60", 1, 0, -500, 0, -58, 0, 0, -60, -5},
        {"each pitch is held on its own", 1, 0, 300, 0, 0, 59, 0, 3, 60},
        {"a pitch beyond 60 from a drag is brought back", 1, 0, 0, 0, 200, -200, 0, 60, -60},
        {"the heading is not held", 100, 100000, 0, 0, 0, 0, 100000, 0, 0},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetInputState();
        Width = 800;
        Height = 600;
        MSpeed = c.speed;
        XRot = XRot2 = c.xRotBefore;
        YRot = c.yRotBefore;
        YRot2 = c.yRot2Before;
        InputMouseLook(400 + c.cursorX, 300 + c.cursorY);
        EXPECT_EQ(MPos.x, 400 + c.cursorX);
        EXPECT_EQ(MPos.y, 300 + c.cursorY);
        EXPECT_FLOAT_EQ(XRot, c.xRot);
        EXPECT_FLOAT_EQ(XRot2, c.xRot);
        EXPECT_FLOAT_EQ(YRot, c.yRot);
        EXPECT_FLOAT_EQ(YRot2, c.yRot2);
        EXPECT_FLOAT_EQ(Depth, 0);
    }
}

TEST_F(InputStateTest, MouseLookTakesAnyScreenPosition)
{
    Width = 800;
    Height = 600;
    MSpeed = 1;
    InputMouseLook(INT32_LOW, INT32_HIGH);
    EXPECT_EQ(MPos.x, INT32_LOW);
    EXPECT_EQ(MPos.y, INT32_HIGH);
    EXPECT_FLOAT_EQ(XRot, float((double(INT32_LOW) - 400) / 100));
    EXPECT_FLOAT_EQ(YRot, 60);
}

} // namespace
