/// \file
/// \brief The Tarvik module: one OpenGL window with its frame loop, input, mouse camera, render
/// state, lights, textures and image buttons, as free functions over module-level state.
///
/// The library drives exactly one top-level OpenGL window per process. A program configures it
/// by assigning the public module variables (options such as Tarvik::ShowStatusBar or
/// Tarvik::MouseFree, hooks such as Tarvik::CreateMenuBar) and then calls the functions in this
/// order:
///
/// 1. optionally set option and hook variables;
/// 2. OGLWindowSetting() to choose the class cursor and icon;
/// 3. CreateOGLWindow(): registers the classes, creates the window, makes its OpenGL context
///    current, or shows a box and ends the process;
/// 4. the program's OpenGL set-up (OpenGL_Init(), SetGLRefractive(), SetGLLight(), textures,
///    meshes: TVK_Optimize::GenVBO::SetVBO() uploads each mesh once);
/// 5. for the frame rate in the title, SetGLTimer() with Tarvik::FPS_TIMER and a period, then
///    SetNewIntervalFPS() with the **same** period: the rate is counted over the timer's
///    period, and left at its initial 5000 ms a 1000 ms timer shows a fifth of the real rate;
/// 6. optionally SetFrameLimit() (at most so many frames a second; 0, the default, keeps the busy
///    loop) and SetSwapInterval();
/// 7. SetGLMsgWithFPS() with the frame procedure, repeated while Tarvik::Active is true;
/// 8. before a mesh is rebuilt or dropped, TVK_Optimize::GenVBO::Release() (its buffer objects
///    live in the context until then), and textures with glDeleteTextures();
/// 9. DeleteOGLWindow(), which ends the context and everything still in it.
///
/// Everything runs on the thread that created the window; nothing is locked. Colours given to
/// the OpenGL set-up are on OpenGL's 0–1 scale with alpha first (A, R, G, B); colours read from
/// pixels are floats from 0 to 255. Angles are degrees unless a function says otherwise.
///
/// Most functions stay silent on bad input: they return their documented failure value (false,
/// a null handle, an unchanged output). Where the library records why, GetLastFailure() gives
/// a short English reason (tvk_failure.h, included here).
///
/// **Win32 names.** The library's names follow its own history, and a few of them are also
/// Win32 names: `SIZE` is a cursor constant here and a structure in `<windows.h>`. After
/// `using namespace Tarvik;` an unqualified `SIZE` is ambiguous and does not compile; the same
/// can happen with generic names such as Tarvik::Width, Tarvik::Height, Tarvik::Depth or
/// Tarvik::Start against a program's own. Qualify the names (`Tarvik::SIZE`, `Tarvik::Width`),
/// as the examples do, or keep the using-directive inside a function that needs none of the
/// clashing names.
///
/// \mainpage Tarvik reference
///
/// Tarvik is a small real-time 3D library for Win32 with OpenGL 1.x and GLU. These headers make
/// its public interface:
/// - tarvik.h, namespace Tarvik: records and conversions, captured immediate-mode vertices,
///   the window and its settings, the window procedure and input state, the frame loop and its
///   frame rate, the mouse camera, projection and render state, lights, textures and pixel
///   access, the composite terrain texture, PNG and BMP images and their textures, screenshots,
///   bitmaps, regions and the image button. It also
///   brings in tvk_failure.h (failure reasons), tvk_version.h (version macros) and
///   tvk_export.h (the export macro).
/// - tvk_optimize.h, namespace TVK_Optimize: the static mesh TVK_Optimize::GenVBO in vertex
///   buffer objects and the heightmap terrain mesh TVK_Optimize::VBOGenTerrain().
/// - tvk_terrain.h, namespace TVK_Terrain: height fields of any size from 16-bit PNG, BMP and
///   RAW files (TVK_Terrain::LoadHeightField()) and the level-of-detail terrain
///   TVK_Terrain::TerrainLOD, with height and picking queries.
/// - tvk_text.h, namespace TVK_Text: text over the window in an installed font
///   (TVK_Text::TGLFont).
///
/// The calling order is described in tarvik.h. One window per process; everything runs on the
/// thread that created it. A minimal program, a lit turning triangle with the frame rate in the
/// title, ended by Escape or by closing the window:
///
/// \code{.cpp}
/// #include "tarvik/tarvik.h"
///
/// static void DrawFrame()
/// {
///     glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
///     Tarvik::OpenGL_Init(100, 1, 0.1, 0.1, 0.2); // far plane 100; follows the window size
///     glTranslatef(0, 0, -4);
///     glRotatef(Tarvik::ElapsedTime / 10.0f, 0, 1, 0);
///     glBegin(GL_TRIANGLES);
///     glNormal3f(0, 0, 1);
///     glVertex3f(-1, -1, 0);
///     glVertex3f(1, -1, 0);
///     glVertex3f(0, 1, 0);
///     glEnd();
/// }
///
/// int main()
/// {
///     Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
///     Tarvik::CreateOGLWindow("Triangle", 640, 480, 32, false); // on failure: a box, exit 1
///     Tarvik::SetGLTimer(Tarvik::FPS_TIMER, 1000);
///     Tarvik::SetNewIntervalFPS(1000); // the title shows frames per second
///     Tarvik::SetGLLight(GL_LIGHT0, 0, 0, 1, 0);
///     while (Tarvik::Active) Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawFrame);
///     Tarvik::DeleteOGLWindow();
///     return 0;
/// }
/// \endcode
#pragma once

#include "tarvik/platform.h"
#include "tarvik/tvk_export.h"
#include "tarvik/tvk_version.h"
#include "tarvik/tvk_failure.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// \brief The library's main module: window, frame loop, input, camera, render state, lights,
/// textures, bitmaps and image buttons, as free functions over public module variables.
///
/// Module variables live for the whole process and start at the values documented here; the
/// library has no start-up code. See tarvik.h for the calling order.
namespace Tarvik {

// ---------------------------------------------------------------- records and conversions
/// A vector of three 32-bit floats, packed with nothing between them (arrays of it are uploaded
/// to OpenGL as tight triples). Used for positions, normals, offsets, scale factors and Euler
/// angle triples (X roll, Y pitch, Z yaw).
struct TGLVector { float X, Y, Z; };
/** \var float TGLVector::X
    x component; the roll angle in an angle triple. */
/** \var float TGLVector::Y
    y component; the pitch angle in an angle triple. */
/** \var float TGLVector::Z
    z component; the yaw angle in an angle triple. */
/// A second record with the layout of TGLVector, kept as a distinct type (the camera's
/// translation #MY has this type).
struct TGLVertex { float X, Y, Z; };
/** \var float TGLVertex::X
    x component. */
/** \var float TGLVertex::Y
    y component. */
/** \var float TGLVertex::Z
    z component. */
/// A texture coordinate pair of 32-bit floats, packed (uploaded to OpenGL as tight pairs).
struct TGLTexCoord { float U, V; };
/** \var float TGLTexCoord::U
    s coordinate (across the texture). */
/** \var float TGLTexCoord::V
    t coordinate (down the texture). */
/// A colour with three float channels and no alpha. It fixes no scale: GetRGBBits() and
/// GLColor() fill it with raw byte values 0.0 to 255.0, not 0 to 1; FloatToByte() turns a
/// channel back into its byte.
struct TGLRGB2 { float R, G, B; };
/** \var float TGLRGB2::R
    Red channel, on the producer's scale (0–255 when read from pixels). */
/** \var float TGLRGB2::G
    Green channel, on the producer's scale. */
/** \var float TGLRGB2::B
    Blue channel, on the producer's scale. */
/// A colour as three bytes: index 0 red, 1 green, 2 blue. No function of the library takes it.
using TGLRGB = std::array<std::uint8_t, 3>;               // 0 red, 1 green, 2 blue
/// A 4 × 4 matrix of floats indexed `[row][column]`, stored row after row. It acts on row
/// vectors (result = vector × matrix, see MatrixVecRot()), so row i holds the image of axis i.
/// Only the upper-left 3 × 3 block carries meaning.
using TGLBaseMatrix = std::array<std::array<float, 4>, 4>; // M[row][column], row vectors

static_assert(sizeof(TGLVector) == 12, "vectors are uploaded as packed float triples");
static_assert(sizeof(TGLVertex) == 12, "same layout as TGLVector");
static_assert(sizeof(TGLTexCoord) == 8, "texture coordinates are uploaded as packed pairs");
static_assert(sizeof(TGLRGB2) == 12, "three packed floats");
static_assert(sizeof(TGLRGB) == 3, "three packed bytes");
static_assert(sizeof(TGLBaseMatrix) == 64, "sixteen packed floats, row after row");

/// Converts degrees to radians (Degree × π / 180, rounded once to float). The angle is not
/// reduced into a range: 720 gives 4π.
/// \param Degree angle in degrees.
/// \return the angle in radians.
TARVIK_API float DegToRad(float Degree);
/// Builds the rotation matrix of three Euler angles given in **radians**, despite the name
/// (the historic name is kept; MatrixEulerRad() is the one that takes degrees). Used with
/// MatrixVecRot(), it turns a vector first about the x axis by `Ang.X` (roll), then about the
/// fixed y axis by `Ang.Y` (pitch), then about the fixed z axis by `Ang.Z` (yaw), each
/// counter-clockwise seen from the positive axis. Row 3 and column 3 are those of the identity.
/// \param Ang roll, pitch and yaw in radians.
/// \return the rotation matrix, for row vectors.
TARVIK_API TGLBaseMatrix MatrixEulerDeg(TGLVector Ang); // angles in radians
/// Builds the same rotation matrix as MatrixEulerDeg() from three angles in **degrees**,
/// despite the name: each angle goes through DegToRad() first.
/// \param Ang roll, pitch and yaw in degrees.
/// \return the rotation matrix, for row vectors.
TARVIK_API TGLBaseMatrix MatrixEulerRad(TGLVector Ang); // angles in degrees
/// Rotates a vector by the upper-left 3 × 3 block of a matrix, as a row vector on the left
/// (X' = m[0][0]·X + m[1][0]·Y + m[2][0]·Z, and so on). No translation, no division by w.
/// \param Vec the vector to turn.
/// \param Ang a matrix from MatrixEulerDeg() or MatrixEulerRad().
/// \return the turned vector.
TARVIK_API TGLVector MatrixVecRot(TGLVector Vec, const TGLBaseMatrix& Ang);
/// Turns a float channel back into a byte: rounds to the nearest integer (ties to even) and
/// keeps the low 8 bits. It does not clamp: 255.5 gives 0, 300 gives 44, −1 gives 255. NaN,
/// infinities and magnitudes of 2^63 and more give 0.
/// \param Val a value, normally a channel on the 0–255 scale.
/// \return the low byte of the rounded value.
TARVIK_API std::uint8_t FloatToByte(float Val);
/// Makes a TGLRGB2 from three values, each rounded to float, with no scaling or clamping:
/// GLColor(255, 128, 0) holds 255.0, 128.0 and 0.0.
/// \param R red. \param G green. \param B blue.
/// \return the colour record.
TARVIK_API TGLRGB2 GLColor(double R, double G, double B);
/// Makes a TGLVector from three values, each rounded to float.
/// \param X x component. \param Y y component. \param Z z component.
/// \return the vector record.
TARVIK_API TGLVector GLVector(double X, double Y, double Z);

// ---------------------------------------------------------------- captured immediate-mode vertices
/// Number of entries in the captured-vertex store: entries 1 to 10000 (entry 0 is never used).
constexpr int GL_VERT3F_CAPACITY = 10000; // entries 1..10000; slot 0 is never used

/// The captured-vertex store used by GLVertex3f() while #GLVert3fEnableEdit is true. Every
/// array is indexed by the 1-based vertex index. A captured vertex v at index n is sent as
/// R(GLVert3fTmpRotate[n]) · (GLVert3fTmpPosRot[n] + GLVert3fTmp[n] + GLVert3fTmpScale[n] ⊙ v).
/// The library never fills the per-index arrays, sets TGLVertex3f::GLVert3fSetNum or resets
/// TGLVertex3f::GLVert3fCount: a program that uses capture writes them itself.
struct TGLVertex3f {
    /// Per index: the transformed position last sent to OpenGL (or computed, while output is
    /// suppressed).
    TGLVector GLVert3f[GL_VERT3F_CAPACITY + 1];
    /// Per index: translation added after scaling.
    TGLVector GLVert3fTmp[GL_VERT3F_CAPACITY + 1];
    /// Per index: rotation angles in degrees (X roll, Y pitch, Z yaw, as MatrixEulerRad()
    /// takes them), applied about the origin last.
    TGLVector GLVert3fTmpRotate[GL_VERT3F_CAPACITY + 1];
    /// Per index: offset added just before the rotation (so it is turned with the vertex).
    TGLVector GLVert3fTmpPosRot[GL_VERT3F_CAPACITY + 1];
    /// Per index: scale factors per axis; (0, 0, 0) means unset and becomes (1, 1, 1) at first
    /// use (the replacement stays in the store).
    TGLVector GLVert3fTmpScale[GL_VERT3F_CAPACITY + 1];
    /// Per index: the untransformed position last passed to GLVertex3f().
    TGLVector GLVert3fOffset[GL_VERT3F_CAPACITY + 1];
    /// Index of the current vertex, 1-based; 0 at start. It moves one step per captured vertex
    /// while below TGLVertex3f::GLVert3fMax and then stays there, so every later vertex
    /// overwrites that last entry. GLBegin() does not reset it: set it back to 0 to capture a
    /// second pass from entry 1.
    std::int32_t GLVert3fCount;
    /// Ceiling for TGLVertex3f::GLVert3fCount, copied from TGLVertex3f::GLVert3fSetNum by
    /// every GLBegin().
    std::int32_t GLVert3fMax;
    /// Number of vertices the program declares for capture (1 to 10000); 0 at start.
    std::int32_t GLVert3fSetNum;
};

/// The one captured-vertex store, all zero at start, in static storage.
extern TARVIK_API TGLVertex3f GLBaseVertex3f;
/// When true, GLBegin(), GLVertex3f() and GLEnd() send nothing to OpenGL (the store is still
/// updated). False at start; OGLWindowSetting() sets it false.
extern TARVIK_API bool GLVert3fRemove;
/// When true, GLVertex3f() records each vertex in #GLBaseVertex3f and moves it by its index's
/// own scale, translations and rotation before sending it. False at start; OGLWindowSetting()
/// sets it false. A vertex whose index falls outside 1 to 10000 (for example with
/// TGLVertex3f::GLVert3fSetNum still 0) is drawn as given and not recorded.
extern TARVIK_API bool GLVert3fEnableEdit;

/// The library's glBegin(): calls glBegin(Mode) unless #GLVert3fRemove is true, and in every
/// case copies TGLVertex3f::GLVert3fSetNum into TGLVertex3f::GLVert3fMax. Use it with
/// GLVertex3f() and GLEnd() exactly as the OpenGL calls; other calls between them (glNormal3f,
/// glColor, glTexCoord) go straight to OpenGL. Needs a current rendering context unless output
/// is suppressed.
/// \param Mode an OpenGL primitive mode, for example GL_POINTS.
TARVIK_API void GLBegin(GLenum Mode);
/// The library's glVertex3f(). With both switches off it is glVertex3f(X, Y, Z). With
/// #GLVert3fEnableEdit true the vertex is captured and transformed (see TGLVertex3f); with
/// #GLVert3fRemove true nothing reaches OpenGL.
/// \param X x. \param Y y. \param Z z.
TARVIK_API void GLVertex3f(float X, float Y, float Z);
/// The library's glEnd(): calls glEnd() unless #GLVert3fRemove is true.
TARVIK_API void GLEnd();

// ---------------------------------------------------------------- window settings, creation, teardown
/// A procedure without arguments or result: the frame procedure given to SetGLMsgWithFPS()
/// and the type of the menu hooks #CreateMenuBar and #CreateMouseMenu.
using TVKProcedure = void (*)();
/// The status bar's text buffer type: 261 characters.
using TFileName = char[261];

/// Cursor type for OGLWindowSetting(): the standard arrow.
constexpr std::int32_t ARROW = 1;
/// Cursor type: the text I-beam.
constexpr std::int32_t IBEAM = 2;
/// Cursor type: the hourglass.
constexpr std::int32_t WAIT = 3;
/// Cursor type: the cross-hair.
constexpr std::int32_t CROSS = 4;
/// Cursor type: the vertical arrow.
constexpr std::int32_t UPARROW = 5;
/// Cursor type: the system's IDC_SIZE cursor. Clashes with the Win32 structure `SIZE` after
/// `using namespace Tarvik;`: write `Tarvik::SIZE`.
constexpr std::int32_t SIZE = 6;
/// Cursor type: the cursor file named by #CursorFile (loaded with LoadCursorFromFileA); no
/// class cursor when the file cannot be loaded.
constexpr std::int32_t FILECURSOR = 7;
/// Cursor type: the diagonal north-west/south-east sizing arrow.
constexpr std::int32_t SIZENWSE = 8;
/// Cursor type: the diagonal north-east/south-west sizing arrow.
constexpr std::int32_t SIZENESW = 9;
/// Cursor type: the horizontal sizing arrow.
constexpr std::int32_t SIZEWE = 10;
/// Cursor type: the vertical sizing arrow.
constexpr std::int32_t SIZENS = 11;
/// Cursor type: the four-way move arrow.
constexpr std::int32_t SIZEALL = 12;
/// Cursor type: the slashed circle (IDC_NO).
constexpr std::int32_t NOCURSOR = 13;
/// Cursor type: the hand.
constexpr std::int32_t HAND = 14;
/// Cursor type: the arrow with a small hourglass.
constexpr std::int32_t APPSTARTING = 15;
/// Cursor type: the arrow with a question mark.
constexpr std::int32_t HELP = 16;
/// Icon type for OGLWindowSetting(): the standard application icon.
constexpr std::int32_t GENERIC = 1;
/// Icon type: the icon file named by #IconFile; no class icon when it cannot be loaded.
constexpr std::int32_t FILEICON = 2;
/// A window style word offered to programs (child, visible, clip children, caption, system
/// menu, sizing frame, minimise and maximise boxes). The library does not use it.
constexpr std::int32_t WS_TOOLS = 1389303808;
/// A pixel-format flag word offered for #Pixel_Format_Flags (double buffer, stereo, draw to
/// window, OpenGL support, DirectDraw support). The library does not use it.
constexpr std::int32_t TVK_ACCELERATION = 0x2027;
/// Number of status-bar parts the library keeps (#StatusItem and #Edges hold entries 1 to 20).
constexpr int MAX_STATUS_ITEMS = 20;

/// The OpenGL window, set by CreateOGLWindow(); null before. Owned by the library until
/// DeleteOGLWindow().
extern TARVIK_API HWND HWindow;
/// The window's device context, taken once by WindowInit() and held until DeleteOGLWindow().
/// Pass it to SetGLMsgWithFPS() for the buffer swap.
extern TARVIK_API HDC DCWindow;
/// The OpenGL rendering context made current by WindowInit(); deleted by DeleteOGLWindow().
extern TARVIK_API HGLRC RCWindow;
/// The title given to CreateOGLWindow(): the library keeps the caller's pointer, not a copy,
/// and builds the frame-rate title from it on every #FPS_TIMER tick, so the string must stay
/// valid while the window exists.
extern TARVIK_API const char* SetTitleName;
/// Window width in pixels: first the outer width given to CreateOGLWindow() (the screen width
/// in full-screen mode), then the client width after every resize (GLResizeWindow()). Read by
/// OpenGL_Init() and OpenGL_I2D(). 0 at start, and 0 while the window is minimised.
extern TARVIK_API std::int32_t Width;
/// Window height in pixels, kept like #Width.
extern TARVIK_API std::int32_t Height;
/// Colour depth given to CreateOGLWindow(); WindowInit() asks for this many colour, alpha,
/// accumulation, depth and stencil bits and auxiliary buffers (clamped to 0–255).
extern TARVIK_API std::int32_t Bits;
/// Full-screen mode, set by CreateOGLWindow(). Full screen is a borderless screen-sized pop-up
/// at the desktop's current resolution; the display mode is never changed.
extern TARVIK_API bool FullScreen;
/// True from the window's creation message to its destruction message (GLWndProc() writes
/// it; Escape clears it too). Run the frame loop while it is true. Clearing it yourself does not
/// stop a running SetGLMsgWithFPS(), only the quit message does: to end the program, clear it and
/// call PostQuitMessage(0).
extern TARVIK_API bool Active;
/// Class cursor type chosen by OGLWindowSetting(): #ARROW to #HELP; any other value gives the
/// class no cursor.
extern TARVIK_API std::int32_t SetTypeCursor;
/// Class icon type chosen by OGLWindowSetting(): #GENERIC or #FILEICON; any other value gives
/// the class no icon.
extern TARVIK_API std::int32_t SetTypeIcon;
/// Cursor file used with #FILECURSOR; the caller's pointer is kept, not a copy.
extern TARVIK_API const char* CursorFile;
/// Icon file used with #FILEICON (read with LoadCursorFromFileA, which also reads icons); the
/// caller's pointer is kept, not a copy.
extern TARVIK_API const char* IconFile;
/// Extra PIXELFORMATDESCRIPTOR flag bits OR-ed into the fixed set (double buffer, stereo, draw
/// to window, OpenGL support, generic format and acceleration) by WindowInit(). 0 at start.
extern TARVIK_API std::int32_t Pixel_Format_Flags;
/// Extra window style bits OR-ed into the windowed style by WindowCreate(), for example
/// WS_THICKFRAME to make the window resizable. Not applied in full-screen mode. 0 at start.
extern TARVIK_API std::int32_t Create_Window_Flags;
/// Enables the three menu hooks: #CreateMenuBar, #CreateMouseMenu and #GetInputCommand.
/// False at start. While it is false, WM_COMMAND messages, an image button's click included,
/// never reach #GetInputCommand.
extern TARVIK_API bool ShowMenuBar;
/// Called once by CreateOGLWindow(), right after the window is created, when #ShowMenuBar is
/// true and the hook is set. Null at start.
extern TARVIK_API TVKProcedure CreateMenuBar;
/// Called by GLWndProc() on WM_CONTEXTMENU (a right click or the menu key) when #ShowMenuBar
/// is true and the hook is set. Null at start.
extern TARVIK_API TVKProcedure CreateMouseMenu;
/// Receives every WM_COMMAND that reaches the OpenGL window (menu choices, an image button's
/// click with the button's control ID in wParam), with GLWndProc()'s four arguments, but only
/// while #ShowMenuBar is true; its result is ignored and the message counts as handled. Null
/// at start. It must use the platform's window-procedure calling convention (CALLBACK).
extern TARVIK_API WNDPROC GetInputCommand;
/// Makes CreateOGLWindow() add a status bar (#HStatus). False at start.
extern TARVIK_API bool ShowStatusBar;
/// The status bar made by CreateOGLWindow() when #ShowStatusBar is true; null if none or if it
/// could not be made (the window works without it).
extern TARVIK_API HWND HStatus;
/// The status window last made by CreateStatusBar().
extern TARVIK_API HWND AWnd;
/// Text buffer of the status bar; CreateStatusBar() fills it with "Percorso file".
extern TARVIK_API TFileName FileName;
/// Right edges of the status-bar parts chosen by the program, in client pixels, entries 1 to
/// #MaxStatusItem (entry 0 is not used).
extern TARVIK_API std::int32_t StatusItem[MAX_STATUS_ITEMS + 1]; // entries 1..20
/// The part edges CreateStatusBar() last sent to the status window, entries 1 to 20.
extern TARVIK_API std::int32_t Edges[MAX_STATUS_ITEMS + 1];      // entries 1..20
/// Number of status-bar parts, 0 to 20; larger values are taken as 20.
extern TARVIK_API std::int32_t MaxStatusItem;
/// Name of an empty display list made by OGLWindowSetting(), callable as a no-op. 0 when no
/// rendering context was current at that call, which is the usual case.
extern TARVIK_API GLuint ObjNull;
/// Set true by OGLWindowSetting(); nothing in the library reads it.
extern TARVIK_API bool FogOnOff;
/// Millisecond tick count taken by OGLWindowSetting() when #MouseFree is already on.
extern TARVIK_API std::uint32_t Start;
/// The library's version as text, "MAJOR.MINOR" ("1.0" now), spelt from TARVIK_VERSION_MAJOR
/// and TARVIK_VERSION_MINOR so the two always agree.
extern TARVIK_API const char* const TVKVersion;

/// Records `pcErrorMessage` as the last failure (the failure hook of SetFailureHook() hears it
/// first), shows it in a message box captioned "Error" with an OK button and no owner, then ends
/// the process with exit code 1 once the box is closed. Never returns. CreateOGLWindow() uses it
/// for its fatal start-up failures.
/// \param pcErrorMessage the text to show (Windows ANSI code page).
[[noreturn]] TARVIK_API void ThrowError(const char* pcErrorMessage);
/// Chooses the class cursor and icon for the next class registration and does a little
/// set-up. Call it before CreateOGLWindow(). It stores the cursor and icon choice in
/// #SetTypeCursor, #CursorFile, #SetTypeIcon and #IconFile (the string pointers are kept, not
/// copied); sets #FogOnOff; makes the empty display list #ObjNull (0 without a current context);
/// turns both captured-vertex switches off; and when #MouseFree is on, takes #Start and moves
/// the cursor to (#Width / 2, #Height / 2).
/// \param TypeCursor a cursor type, #ARROW to #HELP.
/// \param CurFile cursor file for #FILECURSOR, otherwise unused (may be "").
/// \param TypeIcon #GENERIC or #FILEICON.
/// \param IcoFile icon file for #FILEICON, otherwise unused (may be "").
TARVIK_API void OGLWindowSetting(std::int32_t TypeCursor, const char* CurFile, std::int32_t TypeIcon,
                      const char* IcoFile);
/// Registers the OpenGL window's class "GLWindow" (window procedure GLWndProc(), the cursor
/// and icon chosen by OGLWindowSetting(), button-face background) and then the image button's
/// class "IMAGEBUTTON" (see HoverButtonHandler()). CreateOGLWindow() calls it; a program may
/// also call it itself, for example to create image buttons in a window of its own. A "GLWindow"
/// class that an earlier call already registered counts as success (it keeps the cursor and
/// icon of that first registration); one registered by other code with another window
/// procedure is a failure.
/// \return true when "GLWindow" is registered; the image button class does not affect it.
TARVIK_API bool WindowRegister();
/// Creates and shows the OpenGL window with the registered "GLWindow" class at the screen's
/// top-left corner: windowed, a captioned pop-up of #Width × #Height outer pixels with close
/// and minimise boxes plus #Create_Window_Flags; full screen (#FullScreen), a screen-sized
/// bordered pop-up, with #Width and #Height set to the screen size first. GLWndProc() already
/// receives the creation and size messages inside this call. It does not set #HWindow.
/// CreateOGLWindow() calls it; a program normally does not.
/// \param pcApplicationName the window title.
/// \return the new window, or null on failure.
TARVIK_API HWND WindowCreate(const char* pcApplicationName);
/// Takes the window's device context into #DCWindow, gives it a double-buffered RGBA pixel
/// format of #Bits bits (plus #Pixel_Format_Flags), creates the rendering context #RCWindow and
/// makes it current on the calling thread. CreateOGLWindow() calls it; a program normally does
/// not.
/// \param hParent the window to draw in.
/// \return true when both a pixel format and a rendering context were obtained.
TARVIK_API bool WindowInit(HWND hParent);
/// The whole start-up: stores the arguments in #SetTitleName, #Width, #Height, #Bits and
/// #FullScreen, registers the classes (WindowRegister()), creates the window into #HWindow
/// (WindowCreate()), calls #CreateMenuBar if #ShowMenuBar, makes the status bar #HStatus if
/// #ShowStatusBar, then sets up the pixel format and rendering context (WindowInit()). On return
/// the context is current on the calling thread, #Active is true and #Width and #Height hold
/// the client size.
///
/// It never returns false: every start-up failure (class registration, window creation, pixel
/// format or rendering context) shows its Italian message in a box captioned "Error" through
/// ThrowError() and ends the process with exit code 1. One window at a time: a call while the
/// library's window still exists fails like a class registration; after DeleteOGLWindow() a new
/// window may be made.
/// \param AppName the title; the pointer is kept in #SetTitleName and must stay valid.
/// \param AppWidth outer window width in pixels (ignored in full-screen mode).
/// \param AppHeight outer window height in pixels (ignored in full-screen mode).
/// \param AppBits colour depth, for example 32.
/// \param AppFullScreen true for a screen-sized window at the desktop's resolution.
/// \return true.
TARVIK_API bool CreateOGLWindow(const char* AppName, std::int32_t AppWidth, std::int32_t AppHeight,
                     std::int32_t AppBits, bool AppFullScreen);
/// Makes a status window inside `Parent` with the text "Percorso file" (in #FileName) and
/// #MaxStatusItem parts whose right edges come from #StatusItem (copied to #Edges). Keeps the
/// handle in #AWnd too. CreateOGLWindow() calls it when #ShowStatusBar is true.
/// \param Parent the window that holds the status bar.
/// \return the status window, or null on failure.
TARVIK_API HWND CreateStatusBar(HWND Parent);
/// Tears the window down: releases and deletes the rendering context, releases the device
/// context and destroys the window. Safe after the window was already destroyed (closed by the
/// user). The handle variables keep their old values.
TARVIK_API void DeleteOGLWindow();

// ---------------------------------------------------------------- window procedure and input state
/// Size of #SetKey: virtual-key codes 0 to 500.
constexpr int KEY_TABLE_SIZE = 501; // virtual-key codes 0..500

/// Key state by virtual-key code: true between the key's WM_KEYDOWN and WM_KEYUP. Escape is
/// never set (it ends the loop instead); system keys (Alt combinations) are not tracked; a key
/// released while another window has the focus stays true.
extern TARVIK_API bool SetKey[KEY_TABLE_SIZE];
/// Client x of the last left-button press; 0 while the left button is up.
extern TARVIK_API std::int32_t SetMX;
/// Client y of the last left-button press; 0 while the left button is up.
extern TARVIK_API std::int32_t SetMY;
/// Client x from the last mouse-move message.
extern TARVIK_API std::int32_t SetOMX;
/// Client y from the last mouse-move message.
extern TARVIK_API std::int32_t SetOMY;
/// True while the left button is held over the OpenGL window, from its press to its release.
extern TARVIK_API bool LeftMouseDown;
/// True while the right button is held over the OpenGL window, from its press to its release.
extern TARVIK_API bool RightMouseDown;
/// Set and cleared together with #LeftMouseDown; the library does not read it.
extern TARVIK_API bool LeftMouseDown2;
/// Set and cleared together with #RightMouseDown; the library does not read it.
extern TARVIK_API bool RightMouseDown2;
/// Mouse-look mode: while true and the window is in the foreground, every mouse move turns #XRot
/// by the cursor's horizontal and #YRot by its vertical move (1/100 degree per pixel times
/// #MSpeed, #YRot clamped to −60..60), measured from where mouse look last saw or put the cursor
/// (from the centre on the first move), and pulls the cursor back to the centre: in a window the
/// client area's centre on the screen, in full screen (#Width / 2, #Height / 2). The cursor is
/// not moved when it is there already, and at most once a frame, so re-centring never keeps
/// frames from being drawn and turns nothing by itself. A right drag does not change #Depth.
/// Only the program sets it; every key release clears it.
extern TARVIK_API bool MouseFree;
/// Horizontal anchor of a left drag, kept by GLWndProc() (the last client x used).
extern TARVIK_API std::int32_t XCoord;
/// Vertical anchor of a left drag, kept by GLWndProc() (the last client y used).
extern TARVIK_API std::int32_t YCoord;
/// Vertical anchor of a right drag, kept by GLWndProc().
extern TARVIK_API std::int32_t ZCoord;
/// Camera angle in degrees about the x axis, applied by SetGLMouseMove(): a left drag adds
/// half the vertical movement times #MSpeed. Never wrapped.
extern TARVIK_API float XRot;
/// Camera angle in degrees about the y axis, applied by SetGLMouseMove(): a left drag adds
/// half the horizontal movement times #MSpeed. Never wrapped.
extern TARVIK_API float YRot;
/// Camera distance, applied by SetGLMouseMove(): a right drag subtracts a tenth of the
/// vertical movement times #MSpeed (moving the mouse down brings the scene nearer). Not related
/// to the far-plane argument of OpenGL_Init().
extern TARVIK_API float Depth;
/// Changed by the same amounts as #XRot; the library does not read it.
extern TARVIK_API float XRot2;
/// Changed by the same amounts as #YRot (clamped like it in mouse-look mode); the library does
/// not read it.
extern TARVIK_API float YRot2;
/// Changed by the same amounts as #Depth; the library does not read it.
extern TARVIK_API float Depth2;
/// Mouse factor multiplying every mouse-driven change. Set by SetGLMouseMove(); 0 at start, so
/// the mouse moves nothing until that has run once.
extern TARVIK_API std::int32_t MSpeed;
/// The cursor's screen position last read in mouse-look mode (#MouseFree).
extern TARVIK_API POINT MPos;

/// The window procedure of the "GLWindow" class. It turns messages into the input state above,
/// keeps #Active in step (true on WM_CREATE; false on WM_DESTROY, which also posts the quit
/// message that ends SetGLMsgWithFPS()), ends the loop on Escape (it runs its WM_DESTROY action
/// without destroying the window), passes size changes to GLResizeWindow(), runs the
/// frame-rate tick on #FPS_TIMER, calls the menu hooks while #ShowMenuBar is true (a WM_COMMAND
/// is consumed even without them), keeps the screen saver and monitor power-off from starting,
/// and passes everything else to DefWindowProcA. A program does not call it; it is public so a
/// program can subclass or forward to it.
/// \param Window the window. \param AMessage the message. \param wParam message parameter.
/// \param lParam message parameter.
/// \return 0 for a consumed message, otherwise DefWindowProcA's result.
TARVIK_API LRESULT CALLBACK GLWndProc(HWND Window, UINT AMessage, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- frame loop and frame rate
/// Identifier of the window timer whose ticks update the frame rate in the title: start it with
/// SetGLTimer(FPS_TIMER, period).
constexpr UINT_PTR FPS_TIMER = 1;
/// Default counting interval in milliseconds, the initial #AddIntervalFPS.
constexpr std::int32_t FPS_INTERVAL = 5000;
/// Milliseconds per second, the factor of the rate formula.
constexpr std::int32_t FPS_ONE_SECOND = 1000;

/// Frames drawn since the last rate tick; reset to 0 by each tick.
extern TARVIK_API std::int32_t FPSCount;
/// Decimal text of the rate shown at the last tick; empty before the first.
extern TARVIK_API std::string FPSCountStr;
/// Smoothed milliseconds since SetGLMsgWithFPS() began, updated every frame; not reset by a
/// second call of the loop.
extern TARVIK_API std::int32_t ElapsedTime;
/// Milliseconds between the current tick reading and the previous smoothed #ElapsedTime, about
/// twice the frame time at a steady rate.
extern TARVIK_API std::int32_t GetFramesRate;
/// Multiplier applied to the counted frames when the rate is computed; 1 at start. Steered by
/// one per tick towards #AddForceFPS when that is above 1, without bounds.
extern TARVIK_API std::int32_t ForceFPS;
/// Target rate that steers #ForceFPS; 0 at start, and values of 1 or less switch steering off.
extern TARVIK_API std::int32_t AddForceFPS;
/// Counting interval in milliseconds that the rate computation assumes; set it to the
/// #FPS_TIMER period (SetNewIntervalFPS()) for frames per second. 5000 at start. At 0 or
/// below, ticks leave the title unchanged.
extern TARVIK_API std::int32_t AddIntervalFPS;
/// The rate tick runs only while this is true; SetGLMsgWithFPS() sets it and nothing clears it.
extern TARVIK_API bool ViewFPS;

/// The whole frame loop, not one frame: it returns only when the thread's quit message
/// (WM_QUIT) arrives. It takes one message at a time and dispatches it (GLWndProc() runs inside);
/// whenever the queue is empty it counts a frame, updates #ElapsedTime and #GetFramesRate,
/// calls `DrawScene` and swaps the buffers of `DCWnd`. By default it never sleeps: a busy loop
/// that draws as fast as it can. SetFrameLimit() makes it wait between frames instead. It sets
/// #ViewFPS, and its first call starts the clock of GetTime().
///
/// It returns on the quit message only; clearing #Active alone does not stop it. A program runs
/// it as `while (Tarvik::Active) Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawScene);`, and
/// these end that program, each clearing #Active and posting the quit message:
/// - Escape in the window;
/// - closing or destroying the window (close box, Alt+F4, WM_CLOSE posted to #HWindow,
///   DestroyWindow(#HWindow));
/// - from the program, for example in `DrawScene`: `Tarvik::Active = false; PostQuitMessage(0);`.
///
/// PostQuitMessage(0) alone ends only this call: with #Active still true the program's loop
/// calls it again. After Escape or the program's own quit the window still exists until
/// DeleteOGLWindow(). Each frame begins by latching the input events (KeyPressed(),
/// MouseWheelSteps()).
/// \param DCWnd the device context to swap, normally #DCWindow.
/// \param DrawScene the frame procedure, called with the rendering context current; it draws
///        everything, clearing included. Null draws nothing but still swaps.
TARVIK_API void SetGLMsgWithFPS(HDC DCWnd, TVKProcedure DrawScene);
/// Sets #AddIntervalFPS. Nothing else.
/// \param Val the counting interval in milliseconds; use the #FPS_TIMER period.
TARVIK_API void SetNewIntervalFPS(std::int32_t Val);
/// Starts, or restarts for the same identifier, a window timer on #HWindow; its ticks arrive at
/// GLWndProc() as WM_TIMER. Call it after CreateOGLWindow(). For the frame rate in the title use
/// #FPS_TIMER and set #AddIntervalFPS to the same period.
/// \param Timer timer identifier. \param Interval period in milliseconds.
TARVIK_API void SetGLTimer(UINT_PTR Timer, UINT Interval);
/// Limits how many frames a second SetGLMsgWithFPS() draws, from its next frame on; it may be
/// called inside the loop. 0, the value at start, keeps the busy loop described there,
/// unchanged. A positive value makes the loop draw at most that many frames a second on a steady
/// rhythm: between frames it sleeps until a message arrives or the next frame is due (a waitable
/// timer, high-resolution where the system has one), so messages are handled as they arrive and
/// the wait takes no processor time. A frame may start up to half a millisecond early (timers
/// wake late rather than early); a loop that falls a whole frame behind goes on from there
/// without drawing extra frames to catch up. While the window is minimised (as the window itself
/// says: a size message alone is not taken as proof) a limited loop draws nothing and only
/// handles messages. Calling it again with the limit in force changes nothing, so a frame
/// procedure may call it every frame.
/// \param FramesPerSecond 0 for no limit, or 1 to 1000. Other values are refused: the limit
///        stays as it was and GetLastFailure() says why.
TARVIK_API void SetFrameLimit(std::int32_t FramesPerSecond);
/// Sets the driver's swap interval for the current OpenGL context (WGL_EXT_swap_control): the
/// number of vertical blanks SwapBuffers waits for, 1 to keep to the display's refresh, 0 not to
/// wait. A negative value asks for adaptive waiting, which only drivers offering
/// WGL_EXT_swap_control_tear accept. Independent of SetFrameLimit(); a display without a
/// vertical blank (a virtual one) may accept the value and not wait.
/// \param Interval vertical blanks per swap.
/// \return true when the driver accepted it; false, with a reason for GetLastFailure(), when no
///         context is current, the driver lacks the extension or refuses the value.
TARVIK_API bool SetSwapInterval(std::int32_t Interval);
/// The loop's clock: not reset by later calls of the loop. Use it, not #ElapsedTime, to animate
/// by.
/// \return seconds since the first call of SetGLMsgWithFPS() in this process, from the
///         high-resolution performance counter (resolution well under a microsecond); 0 before
///         the first call.
TARVIK_API double GetTime();
/// How long the last frame took, from start to start: inside the frame procedure, the time since
/// the previous frame began. Multiply a speed by it to move things at the same pace at any frame
/// rate. After a pause (a slow frame, a minimised window under a frame limit) it is the whole
/// pause; clamp it where a jump would look wrong.
/// \return seconds between the starts of the last two frames drawn by SetGLMsgWithFPS(), on
///         the clock of GetTime(); 0 before the second frame.
TARVIK_API double GetFrameTime();

// ---------------------------------------------------------------- mouse camera
/// Camera arrangement for SetGLMouseMove(): translate (0, 0, −#Depth), turn #XRot about x and
/// #YRot about y (an orbit camera).
constexpr std::int32_t GL_M0 = 0;
/// Camera arrangement: translate (0, −#Depth, 0), turn #XRot about x and #YRot about z.
constexpr std::int32_t GL_MX = 1;
/// Camera arrangement: translate (−#Depth, 0, 0), turn #XRot about −z and #YRot about y.
constexpr std::int32_t GL_MY = 2;
/// Camera arrangement: translate (0, 0, −#Depth), turn #XRot about y and #YRot about x.
constexpr std::int32_t GL_MZ = 3;

/// The translation applied by the last SetGLMouseMove() call; the library does not read it.
extern TARVIK_API TGLVertex MY;

/// The mouse camera, called once per frame after the projection set-up and before the scene:
/// sets #MSpeed to `Speed` and multiplies the current OpenGL matrix by the translation and the
/// two rotations (in degrees) of the arrangement `XYZ`, from #Depth, #XRot and #YRot. Calling it
/// twice in a frame applies the transform twice.
/// \param XYZ #GL_M0, #GL_MX, #GL_MY or #GL_MZ; any other value only sets #MSpeed.
/// \param Speed the mouse factor for the messages handled after this call.
TARVIK_API void SetGLMouseMove(std::int32_t XYZ, std::int32_t Speed);

// ---------------------------------------------------------------- input events, fly camera, pixel rays
/// Keys, clicks, typed characters and wheel steps as events, beside the held-key table #SetKey.
/// Presses, releases and wheel steps are latched when each frame of SetGLMsgWithFPS() begins, so
/// the frame procedure sees everything that happened since the previous frame began, a tap
/// between two frames included; clicks and characters wait in queues until taken.

/// True when the key went down at least once since the previous frame began (auto-repeat while
/// it is held is not a press). Latched when each frame begins: the same answer for the whole
/// frame. Escape is never seen (it ends the loop); system keys (Alt combinations) are not.
/// \param Key a virtual-key code, for example 'W' or VK_SPACE.
/// \return whether it was pressed; false outside the loop until its first frame.
TARVIK_API bool KeyPressed(std::uint8_t Key);
/// True when the key went up at least once since the previous frame began; latched like
/// KeyPressed().
/// \param Key a virtual-key code.
/// \return whether it was released.
TARVIK_API bool KeyReleased(std::uint8_t Key);

/// One mouse-button press over the OpenGL window, as NextMouseClick() gives it.
struct TMouseClick {
    /// 0 left, 1 right, 2 middle.
    std::int32_t Button;
    /// Client x in pixels, from the left edge (negative or beyond the width under capture).
    std::int32_t X;
    /// Client y in pixels, from the top edge.
    std::int32_t Y;
};
/// Number of presses the click queue holds; past that the oldest is dropped.
constexpr int MOUSE_CLICK_QUEUE_SIZE = 64;
/// Takes the oldest press not yet taken from the click queue (#MOUSE_CLICK_QUEUE_SIZE presses;
/// when full, a new press drops the oldest). Presses are queued as the window procedure receives
/// them, in or out of a frame.
/// \param Click receives the press; unchanged when there is none.
/// \return false when the queue is empty.
TARVIK_API bool NextMouseClick(TMouseClick& Click);

/// Number of characters the character queue holds; past that the oldest is dropped.
constexpr int CHAR_QUEUE_SIZE = 256;
/// Takes the oldest typed character not yet taken, as a Unicode code point (from WM_CHAR, a
/// surrogate pair making one code point, or WM_UNICHAR). Control characters come too: 8 for
/// Backspace, 13 for Enter, 9 for Tab. A lone surrogate or a value that is no code point comes
/// as U+FFFD. Characters typed into the window of the library's "GLWindow" class (an ANSI
/// window) arrive in the ANSI code page and are converted. #CHAR_QUEUE_SIZE characters are
/// kept; when full, a new one drops the oldest.
/// \param Char receives the code point; unchanged when there is none.
/// \return false when the queue is empty.
TARVIK_API bool NextChar(std::uint32_t& Char);
/// Wheel units in one step of a notched wheel (WHEEL_DELTA).
constexpr std::int32_t WHEEL_UNITS_PER_STEP = 120;
/// Whole wheel steps since the previous frame began, latched when each frame begins: positive
/// when the wheel turned forward (away from the user). Finer wheels' partial steps add up and
/// count when they make a whole step (120 units).
/// \return the steps of this frame; 0 outside the loop until its first frame.
TARVIK_API std::int32_t MouseWheelSteps();

/// The ray under a client pixel, through the current projection matrix, modelview matrix and
/// viewport (read from OpenGL; the client height #Height turns the top-left pixel origin into
/// OpenGL's bottom-left one). The ray passes through the pixel's centre. Use it to pick what the
/// mouse is over: `PixelRay(SetOMX, SetOMY, Origin, Direction)` after setting up the frame's
/// matrices.
/// \param X client x in pixels, from the left. \param Y client y in pixels, from the top.
/// \param Origin receives the point on the near plane, in the modelview's object coordinates.
/// \param Direction receives the unit direction away from the eye.
/// \return true with both set; false, with both unchanged and a reason for GetLastFailure(),
///         when no OpenGL context is current, the viewport is empty or the matrices are singular.
TARVIK_API bool PixelRay(std::int32_t X, std::int32_t Y, TGLVector& Origin, TGLVector& Direction);

/// A first-person camera that flies: keys move it, a right-button drag turns it. Call Update()
/// once per frame with the frame time, then Apply() after the projection set-up and before the
/// scene.
struct TARVIK_API TFlyCamera {
    /// Eye position in world units.
    TGLVector Position{0, 0, 0};
    /// Degrees about +y; 0 looks toward −z, 90 toward −x (a left turn seen from above). Kept
    /// within [0, 360) by Update().
    float Heading = 0;
    /// Degrees above the horizon; held to [−89, 89] by Update().
    float Pitch = 0;
    /// World units a second.
    float Speed = 10;
    /// Degrees turned per pixel of right-button drag.
    float TurnSpeed = 0.25f;
    /// Turns by the right-button drag of this frame (rightward lowers #Heading, a turn to the
    /// right; downward lowers #Pitch), then moves `Seconds` × #Speed world units (four times as
    /// far while Shift is held) by the held keys (#SetKey): W or Up forward and S or Down back
    /// along the view, pitch included; D or Right and A or Left sideways; E or Page Up and Q or
    /// Page Down along +y and −y. Keys pressed together move along their sum, scaled to that
    /// distance; opposite keys cancel. The drag is latched when each frame begins and taken by
    /// the first Update() of the frame. A `Seconds` that is not a positive finite number moves
    /// nothing.
    /// \param Seconds the time to move for, normally GetFrameTime().
    void Update(double Seconds);
    /// Loads the view into the modelview matrix, as glLoadIdentity() then gluLookAt() from
    /// #Position toward the view direction with +y up would; the matrix mode is left as it was.
    /// Needs a current rendering context.
    void Apply() const;
};

// ---------------------------------------------------------------- projection and render state
/// Horizontal offset for 2D overlays set by OpenGL_I2D(): q − 2.05, where q is the integer
/// quotient #Height / #Width (−2.05 for any window wider than tall). The library does not read
/// it.
extern TARVIK_API float OffX;
/// Vertical offset for 2D overlays set by OpenGL_I2D(): q − 1.45 (see #OffX).
extern TARVIK_API float OffY;

/// Stores a new size in #Width and #Height, nothing else: the viewport and projection follow at
/// the next OpenGL_Init() or OpenGL_I2D(). GLWndProc() calls it on every WM_SIZE.
/// \param W client width in pixels. \param H client height in pixels.
TARVIK_API void GLResizeWindow(std::int32_t W, std::int32_t H);
/// The 3D state: clear colour (A, R, G, B on the 0–1 scale), viewport over the whole window,
/// perspective projection (45° vertical field of view, aspect #Width / #Height, near plane
/// 0.1, far plane `FarDepth`), modelview matrix current and reset to the identity, depth test
/// with GL_LEQUAL, colour (1, 1, 1, 0.5), additive blend function (GL_BLEND stays off), local
/// viewer lighting, nicest hints, automatic normals and normalising. It clears no buffer. Camera
/// transforms come after it. While the window is minimised (0 × 0) the last viewport and
/// projection stay in force. Needs a current rendering context.
/// \param FarDepth the far clipping plane, and also the clear depth (glClearDepth, which OpenGL
///        clamps into 0..1, so any value of 1 or more clears to 1.0).
/// \param A alpha. \param R red. \param G green. \param B blue.
TARVIK_API void OpenGL_Init(double FarDepth, double A, double R, double G, double B);
/// The 2D overlay state: sets #OffX and #OffY, the clear colour (A, R, G, B on the 0–1 scale),
/// the viewport, an orthographic projection with x from −2 to 2 across the width, y keeping the
/// window's aspect and depth −2 to 2; modelview current and reset; depth test with GL_LEQUAL
/// and normalising on. Lighting and texturing stay as they were. Go back to 3D with
/// OpenGL_Init(). While the window is minimised the last viewport and projection stay.
/// \param A alpha. \param R red. \param G green. \param B blue.
TARVIK_API void OpenGL_I2D(double A, double R, double G, double B);
/// Turns two-sided lighting on (GL_LIGHT_MODEL_TWO_SIDE). GenVBO::Draw() uses it.
TARVIK_API void TwoSideOn();
/// Turns two-sided lighting off.
TARVIK_API void TwoSideOff();
/// Enables back-face culling (despite its name): GL_CULL_FACE on, back faces culled,
/// counter-clockwise faces in front. From then on polygons that are clockwise on screen are
/// not drawn; nothing in the library turns culling off again. Shading stays smooth.
TARVIK_API void SetGLRefractive();

// ---------------------------------------------------------------- lights
/// Ambient colour (red, green, blue, alpha on the 0–1 scale) that SetGLLight() gives a light;
/// (0.5, 0.5, 0.5, 1) at start. Change it before SetGLLight() to change a light's colours.
extern TARVIK_API GLfloat AmbientLight[4];
/// Diffuse colour that SetGLLight() gives a light; (1, 1, 1, 1) at start.
extern TARVIK_API GLfloat DiffuseLight[4];
/// Specular colour that SetGLLight() gives a light; (1, 1, 1, 1) at start.
extern TARVIK_API GLfloat SpecularLight[4];
/// The last position given to SetGLLight() or PutGLPointLight(), for any light, as homogeneous
/// (x, y, z, w). OpenGL keeps each light's own copy.
extern TARVIK_API GLfloat LightPosition[4];

/// Sets one light up completely: enables GL_LIGHTING, gives the light #AmbientLight,
/// #DiffuseLight and #SpecularLight, enables it and places it at (L0, L1, L2, L3), transformed
/// by the current modelview matrix. w = L3 of 0 makes a directional light shining from
/// (L0, L1, L2); any other w a positional light at (L0/w, L1/w, L2/w).
/// \param NLight an OpenGL light name, GL_LIGHT0 and following.
/// \param L0 x. \param L1 y. \param L2 z. \param L3 w.
TARVIK_API void SetGLLight(GLenum NLight, float L0, float L1, float L2, float L3);
/// Moves a light and can mark it: places light `NLight` at (LX, LY, LZ, LVal) in the current
/// modelview frame (w = LVal as in SetGLLight(); the demo's (0, 20, 0, 0.1) is a positional
/// light at (0, 200, 0)), and when `Size` is not 0 draws a point of `Size` pixels at
/// (LX, LY, LZ) (ignoring LVal) through GLBegin() and GLVertex3f(), with the current colour,
/// texture and lighting; the point size stays set. It does not enable lighting or the light.
/// \param NLight an OpenGL light name.
/// \param Size marker size in pixels; 0 for no marker.
/// \param LX x. \param LY y. \param LZ z. \param LVal w.
TARVIK_API void PutGLPointLight(GLenum NLight, float Size, float LX, float LY, float LZ, float LVal);

// ---------------------------------------------------------------- textures and pixel access
// Library settings for the next texture made (not OpenGL enumerants).
/// Minification filter given to the next texture made by GenNewTexture(), for example
/// GL_LINEAR_MIPMAP_LINEAR; GL_LINEAR at start. A library variable with a GL-like name, not an
/// OpenGL enumerant. Set it with SetQualityTexture2().
extern TARVIK_API std::int32_t GL_MIN_FILTER;
/// Magnification filter given to the next texture made by GenNewTexture(); GL_LINEAR at start.
extern TARVIK_API std::int32_t GL_MAG_FILTER;

/// Creates a 2D texture from a pixel buffer: enables GL_TEXTURE_2D, generates a name into
/// `Texture`, binds it, sets the filters #GL_MIN_FILTER and #GL_MAG_FILTER, the wrap mode
/// `Param` on both axes, and uploads level 0 (no mipmaps; see AddMipmapsTexture()). The texture
/// stays bound, and belongs to the caller, who deletes it (glDeleteTextures) or lets it end
/// with the context. OpenGL reads rows with its current unpack alignment (4 by default), so a
/// packed 24-bit buffer needs a width that is a multiple of 4 or GL_UNPACK_ALIGNMENT 1.
/// Errors are OpenGL's (glGetError). Needs a current rendering context.
/// \param TexWidth width in pixels. \param TexHeight height in pixels.
/// \param Param the wrap mode, for example GL_REPEAT or GL_CLAMP.
/// \param InternalFormat the internal format; a component count such as 3 or 4 (OpenGL 1.0
///        style) or a GL format constant.
/// \param Format the pixel format of `Bit`, for example GL_RGB.
/// \param Bit the pixels, unsigned bytes, row 0 first; not kept.
/// \param Texture receives the new texture name.
TARVIK_API void GenNewTexture(std::int32_t TexWidth, std::int32_t TexHeight, std::int32_t Param,
                   std::int32_t InternalFormat, GLenum Format, const std::uint8_t* Bit,
                   GLuint& Texture);
/// Builds a full mipmap chain (level 0 included) for the bound texture with gluBuild2DMipmaps.
/// `Format` is a bit count, not a GL format: 24 reads red-green-blue bytes (after SwapRGB()),
/// 32 reads the platform's blue-green-red-alpha bytes as they are; any other value does
/// nothing. Call it right after GenNewTexture() with the same buffer and size, and set
/// #GL_MIN_FILTER to a mipmap filter before, or the mipmaps are not used.
/// \param Format 24 or 32 bits per pixel.
/// \param TexWidth width in pixels. \param TexHeight height in pixels.
/// \param Pixels the pixels; not kept.
TARVIK_API void AddMipmapsTexture(std::int32_t Format, std::int32_t TexWidth, std::int32_t TexHeight,
                       const std::uint8_t* Pixels);
/// Sets the filters for the next textures made: `MinFilter` into #GL_MIN_FILTER, `MagFilter`
/// into #GL_MAG_FILTER. No OpenGL call and no check; existing textures keep their filters.
/// \param MinFilter a GL_TEXTURE_MIN_FILTER value. \param MagFilter a GL_TEXTURE_MAG_FILTER value.
TARVIK_API void SetQualityTexture2(std::int32_t MinFilter, std::int32_t MagFilter);
/// Exchanges byte 0 and byte 2 of every 3-byte pixel, in place: turns the platform's
/// blue-green-red into red-green-blue and back. Nothing happens for a null buffer or a count
/// of 0 or less.
/// \param Data packed 24-bit pixels. \param Size number of pixels, not bytes.
TARVIK_API void SwapRGB(void* Data, std::int32_t Size);
/// Reads one pixel of a packed 24-bit buffer (3 bytes a pixel, rows of `ImgWidth` pixels with
/// no padding, row 0 first in memory): X is the column and Y the row, both wrapped around the
/// image (X = ImgWidth reads column 0, X = −1 the last column). The bytes come back unchanged
/// as floats 0.0 to 255.0 in R, G, B (in the buffer's own channel order). A null buffer or a
/// size of 0 or less reads black (0, 0, 0). The buffer must hold ImgWidth × ImgHeight pixels.
/// \param X column. \param Y row.
/// \param ImgWidth width in pixels. \param ImgHeight height in pixels.
/// \param Pixels the buffer; only read.
/// \return the pixel's bytes as floats 0–255.
TARVIK_API TGLRGB2 GetRGBBits(std::int32_t X, std::int32_t Y, std::int32_t ImgWidth,
                   std::int32_t ImgHeight, const void* Pixels);
/// Reads a packed 24-bit image repeated as a shrunk tile: the image repeats every
/// ImgWidth / Size pixels across and ImgHeight / Size down, each repetition showing every
/// `Size`-th source pixel; `Scale` then enlarges it, so each repetition shows only the first
/// 1/Scale of the image. Column = ((X mod (ImgWidth / Size)) × Size) / Scale, likewise the row,
/// integer arithmetic. With Size = Scale = 1 it equals the plain GetRGBBits(). Negative
/// coordinates wrap. Reads black (0, 0, 0) for a null buffer, `Size` or `Scale` below 1, or an
/// image smaller than `Size` in either direction.
/// \param X column. \param Y row.
/// \param ImgWidth width in pixels. \param ImgHeight height in pixels.
/// \param Size shrink factor, at least 1. \param Scale enlargement factor, at least 1.
/// \param Pixels the buffer; only read.
/// \return the pixel's bytes as floats 0–255.
TARVIK_API TGLRGB2 GetRGBBits(std::int32_t X, std::int32_t Y, std::int32_t ImgWidth,
                   std::int32_t ImgHeight, std::int32_t Size, std::int32_t Scale,
                   const void* Pixels);
/// Writes one pixel of a square packed 24-bit image of `Size` × `Size` pixels: bytes R, G, B at
/// offset 3 × (PX × Size + PY). Note the roles: **PX is the row and PY the column**, the
/// reverse of GetRGBBits(). A position outside the square, or a null buffer, writes nothing.
/// \param Bit the buffer, Size × Size × 3 bytes.
/// \param PX row. \param PY column. \param Size side of the square in pixels.
/// \param R byte 0. \param G byte 1. \param B byte 2.
TARVIK_API void PutPixelTexture(std::uint8_t* Bit, std::int32_t PX, std::int32_t PY, std::int32_t Size,
                     std::uint8_t R, std::uint8_t G, std::uint8_t B);

/// Makes a composite terrain texture with a full mipmap chain from a heightmap bitmap (the
/// lookup) and four tile bitmaps. Each lookup pixel is classed by its **red** byte (green and
/// blue are ignored) against the thresholds, on the byte scale 0–255, first match wins:
/// H0 ≤ red ≤ H1 − 1 takes `Tex1`, up to H2 − 1 `Tex2`, up to H3 − 1 `Tex3`, up to 255
/// `Tex4`; red below H0 keeps the lookup's own colour. The pixel is painted from its tile,
/// read tiled and shrunk by `SizeTile` (GetRGBBits() with Size = SizeTile, Scale = 1) at the
/// same column and row. GenTexTerrainFromPixels() does the same from pictures in memory.
///
/// The lookup must be **square**. The texture is stored **transposed**: texture row x, column z
/// holds the composite's column x, row z. To draw it the right way round on a mesh whose
/// coordinates follow the lookup (such as TVK_Optimize::VBOGenTerrain()'s), exchange s and t
/// with a texture matrix around the draw: `glMatrixMode(GL_TEXTURE); glPushMatrix();
/// glRotatef(-180, 0, 1, 0); glRotatef(90, 0, 0, 1);` then draw, then `glPopMatrix();
/// glMatrixMode(GL_MODELVIEW);` (the two turns map (s, t) to (t, s)), as the terrain demo does.
///
/// Bitmaps must be uncompressed 24-bit BMP files (rows bottom-up or top-down, any width) within
/// #BMP_MAX_SIDE and #BMP_MAX_PIXELS. The texture has the lookup's size, 3 components,
/// GL_REPEAT, minification GL_LINEAR_MIPMAP_LINEAR and magnification GL_LINEAR, and mipmap
/// levels as GenTexTerrainFromPixels() describes; it stays bound, GL_TEXTURE_2D is enabled, and
/// it belongs to the caller. On return #GL_MIN_FILTER and #GL_MAG_FILTER are both GL_LINEAR,
/// whatever they were. A lookup that is missing, unreadable, not 24-bit or not square, or
/// whose working memory cannot be allocated, makes no texture and leaves `Texture` unchanged,
/// with its reason for GetLastFailure(); a tile that is missing, unreadable or smaller than
/// `SizeTile` leaves its class unpainted. Needs a current rendering context.
/// \param H0 lowest red value of the class of `Tex1`. \param H1 first red value of `Tex2`.
/// \param H2 first red value of `Tex3`. \param H3 first red value of `Tex4`.
/// \param SizeTile tile shrink factor, at least 1: each repetition of a tile shows every
///        SizeTile-th tile pixel and repeats every tile width / SizeTile pixels.
/// \param Lookup file name of the square lookup bitmap.
/// \param Tex1 tile for the lowest class. \param Tex2 tile for the second class.
/// \param Tex3 tile for the third class. \param Tex4 tile for the highest class.
/// \param Texture receives the new texture name on success.
TARVIK_API void GenTexTerrain(float H0, float H1, float H2, float H3, std::int32_t SizeTile,
                   const char* Lookup, const char* Tex1, const char* Tex2, const char* Tex3,
                   const char* Tex4, GLuint& Texture);

/// A 24-bit picture in the caller's memory, as the pixel functions read it: `Width` × `Height`
/// pixels of 3 bytes in red, green, blue order, rows packed one after another with no padding,
/// row 0 (the first in memory) the bottom row of the picture. The bytes stay the caller's; the
/// functions taking a TGLPixelBuffer only read them, during the call.
struct TGLPixelBuffer {
    /// The first byte of row 0; Width × Height × 3 bytes are read. Null counts as no pixels.
    const std::uint8_t* Bits;
    /// Width in pixels; 0 or less counts as no pixels.
    std::int32_t Width;
    /// Height in pixels; 0 or less counts as no pixels.
    std::int32_t Height;
};

/// GenTexTerrain on pictures in memory instead of bitmap files: the composite of the square
/// `Lookup` painted from the tiles `Tex1` to `Tex4` by the thresholds `H0` to `H3` (byte scale,
/// 0 to 255) and `SizeTile`, uploaded with a full mipmap chain; for the same pixels the texture
/// equals the file-based call's. A tile with no pixels or smaller than `SizeTile` leaves its class
/// unpainted. The texture keeps the lookup's size whatever it is; each mipmap level halves the
/// previous one (rounding down) by the rounded mean of 2 × 2 texels (on a driver without
/// non-power-of-two textures, GLU's chain, which resamples). It is stored transposed, like
/// GenTexTerrain()'s. Returns true with the new texture (owned by the caller, bound,
/// GL_TEXTURE_2D enabled) in `Texture`. Returns false, with `Texture` unchanged and a reason for
/// GetLastFailure, for a lookup with no pixels, not square, larger than 2^31 bytes, or whose
/// working memory cannot be allocated. Both library filters are GL_LINEAR afterwards. Needs a
/// current rendering context.
/// \param H0 lowest red value of the class of `Tex1`. \param H1 first red value of `Tex2`.
/// \param H2 first red value of `Tex3`. \param H3 first red value of `Tex4`.
/// \param SizeTile tile shrink factor, at least 1 (as in GenTexTerrain()).
/// \param Lookup the square heightmap; its red byte classes each pixel, and a pixel whose red
///        is below H0 keeps all three of its own bytes (as in GenTexTerrain()).
/// \param Tex1 tile for the lowest class. \param Tex2 tile for the second class.
/// \param Tex3 tile for the third class. \param Tex4 tile for the highest class.
/// \param Texture receives the new texture name on success.
/// \return true when the texture was made.
TARVIK_API bool GenTexTerrainFromPixels(float H0, float H1, float H2, float H3,
                                        std::int32_t SizeTile, const TGLPixelBuffer& Lookup,
                                        const TGLPixelBuffer& Tex1, const TGLPixelBuffer& Tex2,
                                        const TGLPixelBuffer& Tex3, const TGLPixelBuffer& Tex4,
                                        GLuint& Texture);

// ---------------------------------------------------------------- images and screenshots
/// A picture in memory: `Width` × `Height` pixels of 4 bytes each (red, green, blue, alpha, 0 to
/// 255), rows packed without padding, **row 0 the bottom row** (OpenGL's order, ready for
/// glTexImage2D). LoadImageFile() fills it; a program may also fill it itself.
struct TGLImage {
    std::int32_t Width = 0;  ///< pixels across
    std::int32_t Height = 0; ///< pixels down
    std::vector<std::uint8_t> RGBA; ///< 4 × Width × Height bytes
};

/// Reads a PNG or BMP file into `Image`, the format decided by the content, whatever the name.
/// PNG: every colour type and bit depth, interlaced or not; 16-bit channels rounded to 8 bits,
/// lower depths scaled to 0–255, grey copied to red, green and blue. Alpha is the file's alpha
/// channel, a palette's tRNS alpha, 0 for the tRNS colour of a grey or RGB file, else 255.
/// BMP: any file the library's bitmap reader takes (1 to 32 bits, RLE, colour masks); alpha from
/// the alpha mask of a 16- or 32-bit colour-mask file that has one, else 255. Pictures are
/// limited to 16384 pixels a side and 2^28 pixels (BMP: the bitmap reader's #BMP_MAX_PIXELS),
/// files to 2^31 − 1 bytes; PNG files are checked whole (structure, CRCs, zlib checksum, data
/// that inflates to exactly the declared rows) before a pixel is decoded. Memory: the picture
/// (4 bytes a pixel) and, while a PNG decodes, its rows and decoded channels (see README).
/// Needs no window.
/// \param FileName the file; not kept.
/// \param Image receives the picture on success; left unchanged on failure.
/// \return true on success; false with a reason for GetLastFailure() for a missing, empty,
///         truncated, corrupt or over-cap file, or memory that cannot be had.
TARVIK_API bool LoadImageFile(const char* FileName, TGLImage& Image);

/// Makes a new 2D texture from `Image`: generates a name, binds it to GL_TEXTURE_2D (it stays
/// bound), uploads the pixels as GL_RGBA8 with the magnification filter GL_LINEAR and, with
/// `Mipmaps` false, the minification filter GL_LINEAR; with `Mipmaps` true, a full chain of
/// box-filtered levels down to 1 × 1 and GL_LINEAR_MIPMAP_LINEAR. Wrap modes stay OpenGL's
/// defaults, GL_TEXTURE_2D is not enabled, and the pixel-store state is restored. The texture
/// belongs to the caller (glDeleteTextures). Needs a current rendering context.
/// \param Image the picture, row 0 the bottom row; only read.
/// \param Mipmaps whether to build the mipmap chain.
/// \return the texture name; 0, with nothing bound or made and a reason for GetLastFailure(),
///         for an empty image, an `RGBA` whose size is not 4 × Width × Height, a side over
///         GL_MAX_TEXTURE_SIZE, memory that cannot be had, or an OpenGL error during upload.
TARVIK_API GLuint GenTextureFromImage(const TGLImage& Image, bool Mipmaps);

/// Saves the window's client area as last drawn (the picture on screen after the last
/// SwapBuffers, read from the front buffer) as an 8-bit RGB PNG file, top row first. The file
/// is encoded in memory first and written whole; an existing file of that name is replaced.
/// Needs the library window and its current rendering context.
/// \param FileName the file to write; not kept.
/// \return true on success; false with a reason for GetLastFailure(), and no file left behind,
///         when there is no window or context, the client area is empty (a minimised window),
///         OpenGL reports an error, memory cannot be had, or the file cannot be written.
TARVIK_API bool SaveScreenshot(const char* FileName);

// ---------------------------------------------------------------- bitmaps, regions, image buttons
/// Growth step, in rectangles, of the region data buffer that BitmapToRegion() fills.
constexpr int ALLOC_UNIT = 100;

/// Loads a bitmap file as a device-independent bitmap section with a palette that fits it: a
/// halftone palette for more than 8 bits a pixel, otherwise a 256-entry palette from its colour
/// table. The caller owns both and releases them with DeleteObject. Every file goes through the
/// library's checked BMP reader (1, 4, 8, 16, 24 and 32 bits a pixel, run-length coded and
/// bit-field files, rows either way up); a file that is missing, malformed, cut short, of an
/// unsupported kind or larger than #BMP_MAX_SIDE or #BMP_MAX_PIXELS is refused, with its reason
/// for GetLastFailure().
/// \param BmpFile the file name.
/// \param Pal receives the palette; written only on success.
/// \return the bitmap, or null when the file is refused.
TARVIK_API HBITMAP LoadBMPFromFile(const char* BmpFile, HPALETTE& Pal);
/// Cuts a region from a bitmap file's shape: every pixel whose red, green and blue all lie
/// between the transparent colour's and that plus `Tolerance` (capped at 255; the tolerance
/// only reaches upwards) is left out, every other pixel belongs to the region. Coordinates run
/// right and down from the picture's top-left pixel, so it suits SetWindowRgn. The caller owns
/// the region (DeleteObject, or hand it to SetWindowRgn). An all-transparent picture gives an
/// empty region.
/// \param BmpName the bitmap file, any depth.
/// \param TransColor the transparent colour as a COLORREF (RGB(255, 0, 255) is 0xFF00FF).
/// \param Tolerance how far above the transparent colour a channel may be.
/// \return the region, or null, with a reason for GetLastFailure(), when the file is refused
///         (see LoadBMPFromFile()) or the region cannot be made.
TARVIK_API HRGN BitmapToRegion(const char* BmpName, COLORREF TransColor, std::uint8_t Tolerance);

/// File-name prefix of the image buttons' pictures, read when a button is created (WM_CREATE):
/// the button loads `BmpType + "N.BMP"` (normal, which also gives the shape: magenta
/// RGB(255, 0, 255) pixels are cut away), `BmpType + "H.BMP"` (hover)
/// and `BmpType + "P.BMP"` (pressed), relative to the working directory; with "OK" that is
/// OKN.BMP, OKH.BMP and OKP.BMP. Empty at start; the library never changes it. Set it before
/// each CreateWindow of a button that needs other pictures.
extern TARVIK_API std::string BmpType;
/// The image button's window-class record, filled when WindowRegister() registers (or finds)
/// the class "IMAGEBUTTON". For reading; the library does not use it afterwards.
extern TARVIK_API WNDCLASSEXA WindowClassEx;

/// The window procedure of the image button class "IMAGEBUTTON", registered by
/// WindowRegister(). A program does not call it: it places a button by creating a child window
/// of that class with a control ID (CreateWindowA("IMAGEBUTTON", "", WS_CHILD | WS_VISIBLE,
/// x, y, 0, 0, parent, (HMENU)id, ...)). On creation the button loads its three pictures
/// (see #BmpType), takes the normal picture's size and keeps its top-left corner, and takes the
/// normal picture's shape, with magenta RGB(255, 0, 255) (green up to 1) transparent. It shows
/// the hover picture while the pointer is over the shape, the pressed picture while a button is
/// held on it, and on a left press and release over it posts WM_COMMAND to its parent with
/// wParam = the control ID and lParam = 0. For the click to reach a GLWindow's
/// #GetInputCommand, #ShowMenuBar must be true. A missing normal picture leaves the button
/// rectangular, with no hover picture; a missing hover or pressed picture draws nothing in that
/// state. The button releases its pictures when destroyed.
///
/// **Over the OpenGL window.** Under Wine, a button made a child of the OpenGL window keeps its
/// shape and its clicks but shows none of its pictures (a plain disc): Wine's OpenGL surface
/// covers what GDI draws in that window's client area, children included. This is the
/// platform's doing, not the button's; on Windows the window's WS_CLIPCHILDREN style keeps
/// OpenGL out of its children. To place buttons over the OpenGL picture on both, put them in a
/// small frameless pop-up window owned by the OpenGL window and kept over it (the pop-up then
/// receives their WM_COMMAND), as examples/gl_buttons.cpp does.
/// \param Wnd the button. \param iMsg the message. \param wParam message parameter.
/// \param lParam message parameter.
/// \return 0 for the messages it handles, otherwise DefWindowProcA's result.
TARVIK_API LRESULT CALLBACK HoverButtonHandler(HWND Wnd, UINT iMsg, WPARAM wParam, LPARAM lParam);

/// Largest width and largest height, in pixels, of a bitmap file the library reads. Every
/// function that reads a file (LoadBMPFromFile, BitmapToRegion, the image button, GenTexTerrain,
/// VBOGenTerrain) refuses a larger one with a reason (GetLastFailure).
constexpr std::int32_t BMP_MAX_SIDE = 16384;
/// Largest pixel count (width times height) of a bitmap file the library reads; larger files
/// are refused like those over BMP_MAX_SIDE.
constexpr std::int64_t BMP_MAX_PIXELS = std::int64_t(1) << 26;

} // namespace Tarvik
