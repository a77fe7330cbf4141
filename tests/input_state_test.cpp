// The input module alone: key table, button state, drag and mouse-look arithmetic, the per-frame
// events and queues and the fly camera's moves, driven by plain numbers without a window or
// messages.
#include "input.h"
#include "input_events.h"
#include "tarvik/tarvik.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

using namespace Tarvik;

namespace {

// The extreme 32-bit values, used below to show that differences between coordinates come out at
// their full size instead of wrapping.
constexpr std::int32_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

// Every test starts from the state a program starts with, the mouse factor aside.
class InputStateTest : public testing::Test {
protected:
    // Width and Height are program-wide values that the mouse-look tests overwrite, so they are
    // saved here and put back in TearDown, keeping later tests from seeing 800 by 600.
    void SetUp() override
    {
        savedWidth_ = Width;
        savedHeight_ = Height;
        ResetInputState();
    }
    // MouseFree is set false again because several tests leave mouse look switched on when they
    // end.
    void TearDown() override
    {
        Width = savedWidth_;
        Height = savedHeight_;
        MouseFree = false;
    }

    // Puts every piece of input state the tests read back to a known zero start, with MSpeed at 1.
    // The loop-driven tests call it before each case so that one case cannot carry turns, drags or
    // queued events into the next.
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
        // Clears what mouse look remembers of the last cursor position, so the first look of a
        // test measures its turn from the centre it is given.
        ForgetPointerHistory();
        ClearInputEvents();
    }

private:
    std::int32_t savedWidth_ = 0, savedHeight_ = 0;
};

// ---- keys

TEST_F(InputStateTest, KeysInsideTheTableFollowDownAndUp)
{
    // Takes the first and last slots of the table plus codes around the byte boundary (255, 256),
    // so an off-by-one at either end of KEY_TABLE_SIZE would fail here.
    const std::uint64_t edges[] = {0, 1, 27, 'A', 255, 256, KEY_TABLE_SIZE - 2, KEY_TABLE_SIZE - 1};
    for (std::uint64_t key : edges) {
        SCOPED_TRACE(key);
        InputKeyDown(key);
        EXPECT_TRUE(SetKey[key]);
        // Exactly one entry may be true, so a press must not spill into a neighbouring slot and
        // the previous key's release must have left nothing behind.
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
    // A snapshot of the whole table with two entries set, so that any write from an out-of-range
    // code shows up as a difference, including one that clears an entry.
    std::copy(std::begin(SetKey), std::end(SetKey), before);
    // 2^32 + 'A' must not wrap onto the entry for 'A'.
    for (std::uint64_t key : {std::uint64_t(KEY_TABLE_SIZE), std::uint64_t(1000),
                              std::uint64_t(0xFFFFFFFFu), (std::uint64_t(1) << 32) + 'A',
                              std::numeric_limits<std::uint64_t>::max()}) {
        SCOPED_TRACE(key);
        InputKeyDown(key);
        EXPECT_TRUE(std::equal(std::begin(SetKey), std::end(SetKey), before));
        // MouseFree is switched on before each release so that the check after the release shows
        // that even a code outside the table ends mouse look.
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
    // Releasing a key that was never pressed is enough to end mouse look, and the held 'W' stays
    // down.
    InputKeyUp('Q'); // a key that was never down
    EXPECT_FALSE(MouseFree);
    EXPECT_TRUE(SetKey['W']);
}

// ---- buttons

TEST_F(InputStateTest, LeftButtonAnchorsAtThePressAndResetsToZeroOnRelease)
{
    // A negative x shows that the press position is stored exactly as given, with no clamp to the
    // window.
    InputLeftButtonDown(-12, 34);
    EXPECT_TRUE(LeftMouseDown);
    EXPECT_TRUE(LeftMouseDown2);
    EXPECT_EQ(SetMX, -12);
    EXPECT_EQ(SetMY, 34);
    EXPECT_EQ(XCoord, -12);
    EXPECT_EQ(YCoord, 34);
    // While the left button is held, SetMX and SetMY keep the press point and XCoord and YCoord
    // follow the cursor, so the two pairs differ from the first move on.
    InputMouseMove(0, 40);
    EXPECT_EQ(SetMX, -12) << "the press position stays while the button is held";
    EXPECT_EQ(XCoord, 0) << "the drag anchor follows the mouse";
    // The release zeroes the press point and the drag anchor, unlike the right button, whose
    // ZCoord survives its release.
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
    // Only the y of the press becomes the right button's anchor, because this drag changes Depth
    // only from vertical movement.
    InputRightButtonDown(3, -7);
    EXPECT_TRUE(RightMouseDown);
    EXPECT_TRUE(RightMouseDown2);
    EXPECT_EQ(ZCoord, -7);
    InputRightButtonUp();
    EXPECT_FALSE(RightMouseDown);
    EXPECT_FALSE(RightMouseDown2);
    // The anchor keeps the press height after release, and pressing the right button never sets
    // the left button's flags.
    EXPECT_EQ(ZCoord, -7);
    EXPECT_FALSE(LeftMouseDown);
}

// ---- moves and drags

struct DragCase {
    const char* what;
    // The buttons to hold and whether mouse look is on when the single move arrives.
    bool left, right, mouseFree;
    std::int32_t speed;
    std::int32_t fromX, fromY, toX, toY;
    // Expected changes to the two rotations and Depth; each case starts from zero, so these are
    // also the final values.
    float xRot, yRot, depth; // changes made by the one move
};

TEST_F(InputStateTest, OneMoveTurnsAndMovesByTheButtonsHeld)
{
    // From the rows: a left drag turns YRot by dx·MSpeed/2 and XRot by dy·MSpeed/2, so 10 right
    // and 4 down at 2 give 10 and 4. A right drag changes Depth by −dy·MSpeed/10, so 30 down at 2
    // gives −6. With mouse look on, the right drag does nothing while the left drag still turns.
    // The widest pair has dx = 2^32−1, so 2147483647.5 and −429496729.5 can only come from a
    // difference taken wider than 32 bits.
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
    // The fixture resets only once per test, so each row resets again here to start from clean
    // state.
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetInputState();
        MSpeed = c.speed;
        MouseFree = c.mouseFree;
        if (c.left) InputLeftButtonDown(c.fromX, c.fromY);
        if (c.right) InputRightButtonDown(c.fromX, c.fromY);
        // SetOMX and SetOMY record the latest cursor position whatever buttons are held, so they
        // are checked in every row, including the one with no button.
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
            // With mouse look on, the right drag neither moves Depth nor moves its anchor, so
            // ZCoord stays at the press height.
            EXPECT_EQ(ZCoord, c.mouseFree ? c.fromY : c.toY);
        }
    }
}

TEST_F(InputStateTest, ADragAddsUpStepByStepAndIsNeitherWrappedNorClamped)
{
    // At MSpeed 4, each 3-pixel step turns 6 degrees, so 100 steps give 600.
    MSpeed = 4;
    InputLeftButtonDown(0, 0);
    // Each move is measured from the previous position, not from the press point. A sum above 360
    // shows that the heading is not wrapped, and one above 60 shows that a drag does not hold the
    // pitch the way mouse look does.
    for (int step = 1; step <= 100; ++step) InputMouseMove(step * 3, 0);
    EXPECT_FLOAT_EQ(YRot, 600); // 300 pixels at 2 degrees each: beyond a turn and beyond 60
    EXPECT_FLOAT_EQ(XRot, 0);
    InputLeftButtonUp();
    // A move after release changes no rotation, however large it is.
    InputMouseMove(5000, 5000);
    EXPECT_FLOAT_EQ(YRot, 600) << "nothing turns once the button is up";
}

// ---- mouse look

TEST_F(InputStateTest, MouseLookCentreIsTheClientCentreOnTheScreenOrHalfTheFullScreen)
{
    // In full screen the centre is half of each size, with division truncating toward zero, so −5
    // gives −2 and 801 gives 400. In a window it is the client origin plus half the size: 3 + 397
    // = 400 and 22 + 287 = 309.
    const struct {
        bool fullScreen;
        std::int32_t width, height;
        ScreenPoint origin, centre;
    } cases[] = {
        {true, 800, 600, {0, 0}, {400, 300}},
        {true, 801, 599, {55, 66}, {400, 299}}, // full screen: the origin plays no part
        {true, 0, 0, {0, 0}, {0, 0}},
        {true, -5, -3, {0, 0}, {-2, -1}},
        {false, 794, 575, {3, 22}, {400, 309}}, // a window's client area on the screen
        {false, 1, 1, {-100, 40}, {-100, 40}},
        {false, 0, 0, {10, 10}, {10, 10}},     // minimised: its corner
        {false, INT32_HIGH, INT32_HIGH, {INT32_HIGH, INT32_LOW}, {INT32_HIGH, INT32_LOW + INT32_HIGH / 2}},
    };
    // In the last row, INT32_HIGH + INT32_HIGH/2 would pass the 32-bit maximum, and the expected x
    // shows the sum is held at that maximum instead of wrapping.
    for (const auto& c : cases) {
        const ScreenPoint centre = MouseLookCentre(c.fullScreen, c.width, c.height, c.origin);
        EXPECT_EQ(centre.x, c.centre.x) << c.fullScreen << " " << c.width;
        EXPECT_EQ(centre.y, c.centre.y) << c.fullScreen << " " << c.height;
    }
}

// One mouse-look read against a centre of (400, 300), with the heading and both pitches set
// beforehand.
struct LookCase {
    const char* what;
    std::int32_t speed;
    std::int32_t cursorX, cursorY; // offsets from the centre
    float xRotBefore, yRotBefore, yRot2Before;
    float xRot, yRot, yRot2; // after the look
};

TEST_F(InputStateTest, MouseLookTurnsByTheCursorOffsetAndHoldsThePitch)
{
    // A look turns XRot by dx·MSpeed/100 and YRot by dy·MSpeed/100, so 50 right and 20 down at 2
    // give 1.0 and 0.4. Here the horizontal offset goes to XRot, the opposite of a left drag. YRot
    // and YRot2 are each held to ±60 on their own, even when no turn happens, while XRot has no
    // limit.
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
        // The window size is fixed here so that every row sees the same values, whatever the
        // fixture saved.
        Width = 800;
        Height = 600;
        MSpeed = c.speed;
        XRot = XRot2 = c.xRotBefore;
        YRot = c.yRotBefore;
        YRot2 = c.yRot2Before;
        // The cursor is given as the centre plus the row's offset, so MPos must end up at exactly
        // that screen position.
        InputMouseLook(400 + c.cursorX, 300 + c.cursorY, {400, 300});
        EXPECT_EQ(MPos.x, 400 + c.cursorX);
        EXPECT_EQ(MPos.y, 300 + c.cursorY);
        EXPECT_FLOAT_EQ(XRot, c.xRot);
        EXPECT_FLOAT_EQ(XRot2, c.xRot);
        EXPECT_FLOAT_EQ(YRot, c.yRot);
        EXPECT_FLOAT_EQ(YRot2, c.yRot2);
        EXPECT_FLOAT_EQ(Depth, 0);
    }
}

// Positions at both ends of the 32-bit range must be taken as they are, with no wrap or clamp on
// MPos.
TEST_F(InputStateTest, MouseLookTakesAnyScreenPosition)
{
    MSpeed = 1;
    InputMouseLook(INT32_LOW, INT32_HIGH, {400, 300});
    EXPECT_EQ(MPos.x, INT32_LOW);
    EXPECT_EQ(MPos.y, INT32_HIGH);
    // INT32_LOW − 400 is below the 32-bit range, so the expected heading shows the offset is
    // computed in a wider type before dividing by 100.
    EXPECT_FLOAT_EQ(XRot, float((double(INT32_LOW) - 400) / 100));
    EXPECT_FLOAT_EQ(YRot, 60);
}

// Repeated reads with the cursor where it was must not turn again: each turn is the move from
// where mouse look last saw or put the cursor, and re-centring happens at most once a frame.
TEST_F(InputStateTest, MouseLookTurnsOnlyByMovesAndRecentresOnceAFrame)
{
    MSpeed = 1;
    const ScreenPoint centre{400, 300};
    // The first look after the history is cleared measures from the centre: 50 pixels at MSpeed 1
    // give 0.5.
    InputMouseLook(450, 300, centre); // first look: from the centre
    EXPECT_FLOAT_EQ(XRot, 0.5f);
    EXPECT_TRUE(MouseLookWantsRecentre({450, 300}, centre));
    // After a re-centre, later turns are measured from the position the platform actually
    // reported, not from the centre that was asked for, so the one-pixel error does not turn the
    // view.
    InputMouseLookRecentred({401, 300}); // the platform put it a pixel off
    EXPECT_FALSE(MouseLookWantsRecentre({420, 300}, centre)) << "once a frame";
    for (int i = 0; i < 5; ++i) InputMouseLook(401, 300, centre); // the re-centre's own moves
    EXPECT_FLOAT_EQ(XRot, 0.5f) << "nothing builds up without input";
    // The first read turns 20 pixels, 0.2 degrees. The second read at the same spot adds nothing,
    // giving a total of 0.7.
    InputMouseLook(421, 300, centre); // a real move of 20 pixels, not re-centred this frame
    InputMouseLook(421, 300, centre);
    EXPECT_FLOAT_EQ(XRot, 0.7f);
    EXPECT_FALSE(MouseLookWantsRecentre(centre, centre)) << "already there";
    InputFrameBegin();
    EXPECT_TRUE(MouseLookWantsRecentre({421, 300}, centre)) << "a new frame may re-centre";
    EXPECT_FALSE(MouseLookWantsRecentre(centre, centre));

    // InputMouseMove with mouse look off is what forgets the last cursor position, so the next
    // look measures from the centre: 10 pixels down gives 0.1.
    MouseFree = false; // leaving mouse look forgets the cursor: the next look starts at the centre
    InputMouseMove(0, 0);
    InputMouseLook(400, 310, centre);
    EXPECT_FLOAT_EQ(YRot, 0.1f);
}

// ---- per-frame key events

TEST_F(InputStateTest, KeyEventsAreLatchedWhenAFrameBegins)
{
    InputKeyDown('W');
    // A press becomes visible only after InputFrameBegin, so every reader during one frame gets
    // the same answer.
    EXPECT_FALSE(KeyPressed('W')) << "seen from the next frame on";
    InputFrameBegin();
    EXPECT_TRUE(KeyPressed('W'));
    EXPECT_TRUE(KeyPressed('W')) << "the same answer for the whole frame";
    EXPECT_FALSE(KeyReleased('W'));
    // The second argument marks a repeat. Repeats keep the key held in SetKey but raise no new
    // press event.
    for (int i = 0; i < 3; ++i) InputKeyDown('W', true); // auto-repeat while held
    InputFrameBegin();
    EXPECT_FALSE(KeyPressed('W')) << "auto-repeat is not a press";
    EXPECT_TRUE(SetKey['W']);
    InputKeyUp('W');
    InputFrameBegin();
    EXPECT_TRUE(KeyReleased('W'));
    EXPECT_FALSE(KeyPressed('W'));
    InputFrameBegin();
    EXPECT_FALSE(KeyReleased('W')) << "one frame only";

    InputKeyDown(VK_SPACE); // a tap between two frames
    InputKeyUp(VK_SPACE);
    InputFrameBegin();
    EXPECT_TRUE(KeyPressed(VK_SPACE));
    EXPECT_TRUE(KeyReleased(VK_SPACE));
    EXPECT_FALSE(SetKey[VK_SPACE]);

    // Only codes up to 255 produce events. 256 and 2^32 + 'A' must not be truncated onto code 0 or
    // 'A'.
    InputKeyDown(255);
    InputKeyDown(256); // beyond a byte: no event, and not taken for code 0
    InputKeyDown((std::uint64_t(1) << 32) + 'A');
    InputFrameBegin();
    EXPECT_TRUE(KeyPressed(255));
    EXPECT_FALSE(KeyPressed(0));
    EXPECT_FALSE(KeyPressed('A'));
}

// ---- click and character queues

TEST_F(InputStateTest, ClicksComeOldestFirstAndTheOldestAreDroppedWhenFull)
{
    // The click is preset with markers so the test can tell that an empty queue leaves the output
    // untouched.
    TMouseClick click{7, 8, 9};
    EXPECT_FALSE(NextMouseClick(click));
    EXPECT_EQ(click.Button, 7) << "unchanged when there is none";
    InputMouseClick(0, 10, 20);
    InputMouseClick(2, -5, 70000);
    ASSERT_TRUE(NextMouseClick(click));
    EXPECT_EQ(click.Button, 0);
    EXPECT_EQ(click.X, 10);
    EXPECT_EQ(click.Y, 20);
    ASSERT_TRUE(NextMouseClick(click));
    EXPECT_EQ(click.Button, 2);
    EXPECT_EQ(click.X, -5);
    EXPECT_EQ(click.Y, 70000);
    EXPECT_FALSE(NextMouseClick(click));

    // Ten more clicks than the queue holds: the ten oldest (x = 0 to 9) are dropped, and the rest
    // come out in order.
    const int pressed = MOUSE_CLICK_QUEUE_SIZE + 10;
    for (int i = 0; i < pressed; ++i) InputMouseClick(1, i, 0);
    // The loop starts at the first survivor and expects consecutive x values, so a gap or a
    // duplicate in the ring shows up.
    for (int i = pressed - MOUSE_CLICK_QUEUE_SIZE; i < pressed; ++i) {
        ASSERT_TRUE(NextMouseClick(click));
        EXPECT_EQ(click.X, i);
    }
    EXPECT_FALSE(NextMouseClick(click));
    // Beginning a frame neither drops clicks nor latches them: a click added between frames can
    // still be taken later.
    InputFrameBegin();
    InputMouseClick(1, 1, 1);
    InputFrameBegin();
    EXPECT_TRUE(NextMouseClick(click)) << "clicks wait across frames until taken";
}

// Drains the character queue in the order it gives them back, leaving it empty for the next case.
std::vector<std::uint32_t> TakeChars()
{
    std::vector<std::uint32_t> taken;
    std::uint32_t c = 0;
    while (NextChar(c)) taken.push_back(c);
    return taken;
}

TEST_F(InputStateTest, CharacterUnitsBecomeCodePoints)
{
    // BAD is the result expected for every malformed or out-of-range input, one per bad unit.
    constexpr std::uint32_t BAD = 0xFFFD;
    constexpr std::uint32_t UNICHAR = 0x80000000; // marks a whole code point in the table
    const struct {
        const char* what;
        std::vector<std::uint32_t> units;
        std::vector<std::uint32_t> chars;
    } cases[] = {
        {"plain and control characters", {'a', 8, 13, 0xE9, 0x20AC}, {'a', 8, 13, 0xE9, 0x20AC}},
        {"a surrogate pair", {0xD83D, 0xDE00}, {0x1F600}},
        {"the first and last pairs", {0xD800, 0xDC00, 0xDBFF, 0xDFFF}, {0x10000, 0x10FFFF}},
        {"a lone high surrogate", {0xD83D, 'x'}, {BAD, 'x'}},
        {"two highs, then a low", {0xD83D, 0xD83D, 0xDE00}, {BAD, 0x1F600}},
        {"a lone low surrogate", {0xDE00, 'y'}, {BAD, 'y'}},
        {"more than 16 bits", {0x10000}, {BAD}},
        {"whole code points", {UNICHAR | 0x1F600, UNICHAR | 'z'}, {0x1F600, 'z'}},
        {"no code point", {UNICHAR | 0x110000, UNICHAR | 0xDC00}, {BAD, BAD}},
        {"a high surrogate before a whole one", {0xD83D, UNICHAR | 'q'}, {BAD, 'q'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearInputEvents();
        for (std::uint32_t unit : c.units) {
            // The high flag routes a value to InputCodePoint as a whole code point. Plain values
            // go to InputCharUnit as 16-bit units that may be half of a surrogate pair.
            if (unit & UNICHAR) InputCodePoint(unit & ~UNICHAR);
            else InputCharUnit(unit);
        }
        EXPECT_EQ(TakeChars(), c.chars);
    }
    // The largest 32-bit value is also not a code point and must give exactly one BAD.
    InputCodePoint(0xFFFFFFFF);
    EXPECT_EQ(TakeChars(), std::vector<std::uint32_t>{BAD});
}

TEST_F(InputStateTest, TheCharacterQueueDropsTheOldestWhenFull)
{
    // Three more units than the queue holds, so 'A' to 'A'+2 are dropped and the rest arrive in
    // order.
    const std::uint32_t typed = CHAR_QUEUE_SIZE + 3;
    for (std::uint32_t i = 0; i < typed; ++i) InputCharUnit('A' + i);
    const std::vector<std::uint32_t> taken = TakeChars();
    ASSERT_EQ(taken.size(), std::size_t(CHAR_QUEUE_SIZE));
    EXPECT_EQ(taken.front(), 'A' + 3);
    EXPECT_EQ(taken.back(), 'A' + typed - 1);
}

// ---- wheel steps

TEST_F(InputStateTest, WheelUnitsMakeWholeStepsPerFrame)
{
    // From the rows, a whole step is 120 units. Leftover units carry into the next frame: 80, then
    // 40 more, makes 120 and one step. A remainder such as −100 rounds toward zero and waits.
    const struct {
        const char* what;
        std::vector<std::vector<std::int32_t>> frames; // the units arriving before each frame
        std::vector<std::int32_t> steps;               // MouseWheelSteps in each frame
    } cases[] = {
        {"notches forward and back", {{120}, {120, 120}, {-120}, {}}, {1, 2, -1, 0}},
        {"a fine wheel adds up", {{40, 40}, {40}, {30, 30, 30}, {30}}, {0, 1, 0, 1}},
        {"back and forth cancel", {{120, -120}, {60}, {-60}}, {0, 0, 0}},
        {"partial steps round toward zero", {{-100}, {-100}}, {0, -1}},
        {"huge turns are held", {{INT32_HIGH, INT32_HIGH}, {}},
         {INT32_HIGH / WHEEL_UNITS_PER_STEP, 0}},
        {"and the other way", {{INT32_LOW, INT32_LOW}}, {-(INT32_HIGH / WHEEL_UNITS_PER_STEP)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearInputEvents();
        for (std::size_t frame = 0; frame < c.frames.size(); ++frame) {
            for (std::int32_t units : c.frames[frame]) InputWheel(units);
            // Units that arrive mid-frame do not change the current frame's value, which stays at
            // the previous frame's steps until InputFrameBegin.
            EXPECT_EQ(MouseWheelSteps(), frame == 0 ? 0 : c.steps[frame - 1]) << "before " << frame;
            InputFrameBegin();
            EXPECT_EQ(MouseWheelSteps(), c.steps[frame]) << "frame " << frame;
        }
    }
}

// ---- the fly camera's moves

struct FlyCase {
    const char* what;
    std::vector<int> keys;
    float heading, pitch;
    double seconds;
    TGLVector position; // after one Update from the origin at Speed 10
};

TEST_F(InputStateTest, FlyCameraMovesByTheHeldKeys)
{
    // The expected length of each component when two directions at right angles share one move:
    // √0.5 × 10 ≈ 7.071, so the total distance stays 10.
    const float h = std::sqrt(0.5f) * 10;
    const FlyCase cases[] = {
        {"W: toward -z at heading 0", {'W'}, 0, 0, 1, {0, 0, -10}},
        {"Up is W", {VK_UP}, 0, 0, 0.5, {0, 0, -5}},
        {"S backs off", {'S'}, 0, 0, 1, {0, 0, 10}},
        {"Down is S", {VK_DOWN}, 0, 0, 1, {0, 0, 10}},
        {"D: to the right, +x", {'D'}, 0, 0, 1, {10, 0, 0}},
        {"Right is D", {VK_RIGHT}, 0, 0, 1, {10, 0, 0}},
        {"A and Left: -x", {'A', VK_LEFT}, 0, 0, 1, {-10, 0, 0}},
        {"E and Page Up rise", {'E', VK_PRIOR}, 0, 0, 1, {0, 10, 0}},
        {"Q and Page Down sink", {'Q', VK_NEXT}, 0, 0, 1, {0, -10, 0}},
        {"Shift: four times as far", {'W', VK_SHIFT}, 0, 0, 1, {0, 0, -40}},
        {"heading 90 looks toward -x", {'W'}, 90, 0, 1, {-10, 0, 0}},
        {"and its right is -z", {'D'}, 90, 0, 1, {0, 0, -10}},
        {"forward follows the pitch", {'W'}, 0, 45, 1, {0, h, -h}},
        {"sideways does not", {'D'}, 0, 45, 1, {10, 0, 0}},
        {"two keys: the same distance", {'W', 'D'}, 0, 0, 1, {h, 0, -h}},
        {"opposite keys cancel", {'W', 'S'}, 0, 0, 1, {0, 0, 0}},
        {"no time, no move", {'W'}, 0, 0, 0, {0, 0, 0}},
        {"negative time, no move", {'W'}, 0, 0, -1, {0, 0, 0}},
        {"not a number, no move", {'W'}, 0, 0, std::nan(""), {0, 0, 0}},
        {"infinite time, no move", {'W'}, 0, 0, HUGE_VAL, {0, 0, 0}},
    };
    for (const FlyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset clears held keys, so only this row's keys move the camera.
        ResetInputState();
        for (int key : c.keys) InputKeyDown(key);
        TFlyCamera camera;
        camera.Heading = c.heading;
        camera.Pitch = c.pitch;
        // At Speed 10 the distance is 10 × seconds, and Shift makes it 40. Zero, negative, NaN or
        // infinite time must leave the position at the origin.
        camera.Update(c.seconds);
        EXPECT_NEAR(camera.Position.X, c.position.X, 1e-4);
        EXPECT_NEAR(camera.Position.Y, c.position.Y, 1e-4);
        EXPECT_NEAR(camera.Position.Z, c.position.Z, 1e-4);
        EXPECT_FLOAT_EQ(camera.Heading, c.heading);
        EXPECT_FLOAT_EQ(camera.Pitch, c.pitch);
    }
}

TEST_F(InputStateTest, FlyCameraTurnsByTheFramesRightDragOnce)
{
    // From the rows, the heading falls by dx·TurnSpeed and the pitch by dy·TurnSpeed, so (20, 8)
    // at 0.25 gives 10 − 5 = 5 and −2. The heading wraps into [0, 360), so 10 − 30 gives 340. The
    // pitch is held to ±89, even without a drag.
    const struct {
        const char* what;
        float heading, pitch, turnSpeed;
        std::int32_t dragX, dragY;
        float headingAfter, pitchAfter;
    } cases[] = {
        {"right turns right, down looks down", 10, 0, 0.25f, 20, 8, 5, -2},
        {"left and up", 10, 0, 0.5f, -20, -8, 20, 4},
        {"the heading wraps below 0", 10, 0, 1, 30, 0, 340, 0},
        {"and past 360", 350, 0, 1, -30, 0, 20, 0},
        {"the pitch stops at 89", 0, 80, 1, 0, -100, 0, 89},
        {"and at -89", 0, -80, 1, 0, 100, 0, -89},
        {"a pitch set beyond is brought back", 0, 120, 1, 0, 0, 0, 89},
        {"no drag, no turn", 123, 45, 1, 0, 0, 123, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetInputState();
        // Pressing the right button sets the point the frame's drag is measured from.
        InputRightButtonDown(100, 100);
        // With integer halving, an odd drag still adds up exactly, because the second move goes to
        // the full offset.
        InputMouseMove(100 + c.dragX / 2, 100 + c.dragY / 2); // two moves make up the drag
        InputMouseMove(100 + c.dragX, 100 + c.dragY);
        TFlyCamera camera;
        camera.Heading = c.heading;
        camera.Pitch = c.pitch;
        camera.TurnSpeed = c.turnSpeed;
        // Before InputFrameBegin the drag is not yet part of a frame, so this Update must not turn
        // the camera.
        camera.Update(0);
        EXPECT_FLOAT_EQ(camera.Heading, c.heading) << "the drag counts from the next frame";
        // The frame now holds the summed drag. The first Update turns by it, and the next Update,
        // still in this frame, must not turn by it again.
        InputFrameBegin();
        camera.Update(0);
        EXPECT_NEAR(camera.Heading, c.headingAfter, 1e-4);
        EXPECT_NEAR(camera.Pitch, c.pitchAfter, 1e-4);
        camera.Update(0);
        EXPECT_NEAR(camera.Heading, c.headingAfter, 1e-4) << "taken by the first Update";
    }
    ResetInputState();
    // Moves with no button held leave nothing for the frame, so a new camera stays at heading and
    // pitch 0.
    InputMouseMove(10, 10); // moves without the right button turn nothing
    InputFrameBegin();
    TFlyCamera still;
    still.Update(0);
    EXPECT_EQ(still.Heading, 0);
    EXPECT_EQ(still.Pitch, 0);
}

} // namespace
