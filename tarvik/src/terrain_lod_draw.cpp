// TerrainLOD's OpenGL side: the shared index buffer of the join masks, the cache of patch
// vertex buffers, drawing the patches a view needs, and putting back the state it changes.
// Texture coordinates come from object-linear texture generation (unit 0 over the field, unit 1
// for the detail texture), so a vertex holds only its position and normal.
#include "failure_report.h"
#include "gl_extensions.h"
#include "terrain_lod_budget.h"
#include "terrain_lod_state.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace TVK_Terrain {

using Tarvik::ReportFailure;
using Tarvik::TryAllocating;

namespace {

DrawSplit Split;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool MakeIndexBuffer(TerrainLODState& State, const Tarvik::VertexBufferFunctions& gl)
{
    // Every set of quarters holds, of the triangles of each quarter, half the sets.
    std::vector<std::uint16_t> all;
    const std::size_t bytes = std::size_t(JOIN_MASKS) * QUARTER_SETS / 2 * 3 *
                              (2 * PATCH_CELLS * PATCH_CELLS + 4 * PATCH_CELLS) * 2;
    const bool made = TryAllocating("Terrain draw: join index lists", bytes, [&] {
        for (int mask = 0; mask < JOIN_MASKS; ++mask) {
            const std::vector<std::uint16_t> triangles = PatchTriangles(mask);
            for (int quarters = 1; quarters < QUARTER_SETS; ++quarters) {
                State.MaskFirst[mask][quarters] = std::int32_t(all.size());
                for (std::size_t t = 0; t < triangles.size(); t += 3)
                    if (quarters >> TriangleQuarter(triangles[t], triangles[t + 1],
                                                    triangles[t + 2]) & 1)
                        all.insert(all.end(), triangles.begin() + std::ptrdiff_t(t),
                                   triangles.begin() + std::ptrdiff_t(t + 3));
                State.MaskCount[mask][quarters] =
                    std::int32_t(all.size()) - State.MaskFirst[mask][quarters];
            }
        }
    });
    if (!made) return false;
    gl.GenBuffers(1, &State.IndexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, State.IndexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(all.size() * 2), all.data(),
                  GL_STATIC_DRAW_ARB);
    return true;
}

bool MultiDrawWanted = true;

// Adds a page to the cache, its slots free; false when the cache is at its size or memory runs
// out.
bool AddPage(TerrainLODState& State, const Tarvik::VertexBufferFunctions& gl)
{
    if (State.Pages.size() >= CACHE_PAGES) return false;
    if (!TryAllocating("Terrain draw: patch cache", sizeof(GLuint) + PAGE_SLOTS * 4, [&] {
            State.Pages.reserve(State.Pages.size() + 1);
            State.FreeSlots.reserve(State.FreeSlots.size() + PAGE_SLOTS);
        }))
        return false;
    GLuint page = 0;
    gl.GenBuffers(1, &page);
    gl.BindBuffer(GL_ARRAY_BUFFER_ARB, page);
    gl.BufferData(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(PAGE_BYTES), nullptr, GL_STATIC_DRAW_ARB);
    const auto first = std::int32_t(State.Pages.size()) * PAGE_SLOTS;
    State.Pages.push_back(page);
    // Free slots are taken from the back: the page's first slot first.
    for (std::int32_t slot = first + PAGE_SLOTS - 1; slot >= first; --slot)
        State.FreeSlots.push_back(slot);
    return true;
}

// Makes room when the cache is full: the least recently drawn quarter of the patches not drawn
// this frame give their slots back at once (one pass over the cache, not one per new patch).
void MakeRoom(TerrainLODState& State)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>>& stale = State.Stale;
    stale.clear();
    if (!TryAllocating("Terrain draw: patch cache", State.Cached.size() * sizeof stale[0],
                       [&] { stale.reserve(State.Cached.size()); }))
        return;
    for (const auto& entry : State.Cached)
        if (entry.second.LastDrawn < State.Frame)
            stale.push_back({entry.second.LastDrawn, entry.first});
    if (stale.empty()) return; // everything cached is in view: keep it
    const std::size_t count =
        std::min(stale.size(), std::max<std::size_t>(1, State.Cached.size() / 4));
    const auto cut = stale.begin() + std::ptrdiff_t(count);
    std::nth_element(stale.begin(), cut - 1, stale.end());
    for (auto it = stale.begin(); it != cut; ++it) {
        const auto found = State.Cached.find(it->second);
        State.FreeSlots.push_back(found->second.Slot);
        State.Cached.erase(found);
    }
}

// Makes the vertices of Count patches of the view in the scratch array; false when memory runs
// out.
bool MakePatchVertices(TerrainLODState& State, const DrawnPatch* Patches, std::size_t Count)
{
    const double start = NowMs();
    const std::size_t vertices = Count * std::size_t(PATCH_VERTICES);
    if (State.Scratch.size() < vertices &&
        !TryAllocating("Terrain draw: patch vertices", vertices * sizeof(PatchVertex),
                       [&] { State.Scratch.resize(vertices); }))
        return false;
    for (std::size_t i = 0; i < Count; ++i)
        FillPatchVertices(State.Grid(), State.Place, Patches[i].Key,
                          State.Tree.Levels[std::size_t(Patches[i].Key.Level)].Step,
                          State.Scratch.data() + i * std::size_t(PATCH_VERTICES));
    Split.NewPatches += std::int32_t(Count);
    Split.NewPatchesMs += NowMs() - start;
    return true;
}

// Marks in place of a slot: a patch with no room in the cache, and one already drawn.
constexpr std::int32_t BEYOND_CACHE = -1;
constexpr std::int32_t DRAWN_SLOT = -2;

// The cache slot of a patch of the view, its vertices written there when it was not cached;
// BEYOND_CACHE when every slot holds a patch of this view, or memory runs out.
std::int32_t SlotFor(TerrainLODState& State, const Tarvik::VertexBufferFunctions& gl,
                     const DrawnPatch& Patch)
{
    const std::uint64_t key = PatchCacheKey(Patch.Key);
    const auto found = State.Cached.find(key);
    if (found != State.Cached.end()) {
        found->second.LastDrawn = State.Frame;
        return found->second.Slot;
    }
    if (State.FreeSlots.empty() && !AddPage(State, gl)) MakeRoom(State);
    if (State.FreeSlots.empty() || !MakePatchVertices(State, &Patch, 1)) return BEYOND_CACHE;
    CachedPatch entry;
    entry.Slot = State.FreeSlots.back();
    entry.LastDrawn = State.Frame;
    if (!TryAllocating("Terrain draw: patch cache", 64,
                       [&] { State.Cached.emplace(key, entry); }))
        return BEYOND_CACHE;
    State.FreeSlots.pop_back();
    const double start = NowMs();
    gl.BindBuffer(GL_ARRAY_BUFFER_ARB, State.Pages[std::size_t(entry.Slot / PAGE_SLOTS)]);
    gl.BufferSubData(GL_ARRAY_BUFFER_ARB,
                     GLintptrARB(std::size_t(entry.Slot % PAGE_SLOTS) * PATCH_BUFFER_BYTES),
                     GLsizeiptrARB(PATCH_BUFFER_BYTES), State.Scratch.data());
    Split.NewPatchesMs += NowMs() - start;
    return entry.Slot;
}

// Queues a patch whose vertices start at slot Slot of the bound vertex buffer.
void QueuePatch(TerrainLODState& State, const DrawnPatch& Patch, std::int32_t Slot)
{
    const std::int32_t first = State.MaskFirst[Patch.Mask][Patch.Quarters];
    const std::int32_t count = State.MaskCount[Patch.Mask][Patch.Quarters];
    State.Counts.push_back(count);
    State.Offsets.push_back(reinterpret_cast<const void*>(std::size_t(first) * 2));
    State.FirstVertices.push_back(Slot * PATCH_VERTICES);
    State.Triangles += count / 3;
    ++State.Patches;
}

// Draws the queued patches from the bound vertex buffer: in one call where the driver takes
// many index ranges with their own first vertices, else one call each.
void SubmitQueued(TerrainLODState& State)
{
    const std::size_t count = State.Counts.size();
    if (count == 0) return;
    const Tarvik::MultiDrawBaseVertexFunction multiDraw =
        MultiDrawWanted ? Tarvik::MultiDrawBaseVertex() : nullptr;
    if (multiDraw != nullptr) {
        glVertexPointer(3, GL_FLOAT, sizeof(PatchVertex), nullptr);
        glNormalPointer(GL_SHORT, sizeof(PatchVertex),
                        reinterpret_cast<const void*>(offsetof(PatchVertex, NX)));
        multiDraw(GL_TRIANGLES, State.Counts.data(), GL_UNSIGNED_SHORT, State.Offsets.data(),
                  GLsizei(count), State.FirstVertices.data());
        ++Split.DrawCalls;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = std::size_t(State.FirstVertices[i]) * sizeof(PatchVertex);
            glVertexPointer(3, GL_FLOAT, sizeof(PatchVertex),
                            reinterpret_cast<const void*>(at));
            glNormalPointer(GL_SHORT, sizeof(PatchVertex),
                            reinterpret_cast<const void*>(at + offsetof(PatchVertex, NX)));
            glDrawElements(GL_TRIANGLES, State.Counts[i], GL_UNSIGNED_SHORT, State.Offsets[i]);
        }
        Split.DrawCalls += std::int32_t(count);
    }
    State.Counts.clear();
    State.Offsets.clear();
    State.FirstVertices.clear();
}

// Hands the triangles queued so far to the rasteriser every FLUSH_TRIANGLES: a software driver
// then starts drawing them while the rest are sent, and holds one part of the frame at a time
// instead of the whole (on llvmpipe, tens of MiB on a rough field).
void FlushNowAndThen(TerrainLODState& State)
{
    if (State.Triangles - State.FlushedTriangles < FLUSH_TRIANGLES) return;
    glFlush();
    State.FlushedTriangles = State.Triangles;
}

// The patches of the view that found no room in the cache pass through the stream buffer,
// STREAM_PATCHES at a time, so memory stays bounded however many patches a view asks for.
void DrawBeyondCache(TerrainLODState& State, const Tarvik::VertexBufferFunctions& gl)
{
    std::vector<DrawnPatch> batch;
    batch.reserve(STREAM_PATCHES);
    std::size_t next = 0;
    while (next < State.Drawn.size()) {
        batch.clear();
        for (; next < State.Drawn.size() && batch.size() < std::size_t(STREAM_PATCHES); ++next)
            if (State.SlotOf[next] == BEYOND_CACHE) batch.push_back(State.Drawn[next]);
        if (batch.empty() || !MakePatchVertices(State, batch.data(), batch.size())) return;
        if (State.StreamBuffer == 0) gl.GenBuffers(1, &State.StreamBuffer);
        gl.BindBuffer(GL_ARRAY_BUFFER_ARB, State.StreamBuffer);
        // New storage each time: the driver need not wait for the draws of the last batch.
        gl.BufferData(GL_ARRAY_BUFFER_ARB,
                      GLsizeiptrARB(std::size_t(STREAM_PATCHES) * PATCH_BUFFER_BYTES), nullptr,
                      GL_STREAM_DRAW_ARB);
        gl.BufferSubData(GL_ARRAY_BUFFER_ARB, 0, GLsizeiptrARB(batch.size() * PATCH_BUFFER_BYTES),
                         State.Scratch.data());
        for (std::size_t i = 0; i < batch.size(); ++i)
            QueuePatch(State, batch[i], std::int32_t(i));
        SubmitQueued(State);
        FlushNowAndThen(State);
    }
}

// Draws the cached patches among Drawn[From, To), one call a page, pages in the order the run
// first needs them.
void DrawRun(TerrainLODState& State, const Tarvik::VertexBufferFunctions& gl, std::size_t From,
             std::size_t To)
{
    std::size_t done = From; // the patches before it are drawn or beyond the cache
    while (done < To) {
        if (State.SlotOf[done] < 0) {
            ++done;
            continue;
        }
        const std::int32_t page = State.SlotOf[done] / PAGE_SLOTS;
        for (std::size_t i = done; i < To; ++i)
            if (State.SlotOf[i] >= 0 && State.SlotOf[i] / PAGE_SLOTS == page) {
                QueuePatch(State, State.Drawn[i], State.SlotOf[i] % PAGE_SLOTS);
                State.SlotOf[i] = DRAWN_SLOT;
            }
        gl.BindBuffer(GL_ARRAY_BUFFER_ARB, State.Pages[std::size_t(page)]);
        SubmitQueued(State);
        FlushNowAndThen(State);
    }
}

// Draws the patches of the view nearest first, in runs of ORDER_RUN: the run's cached patches
// (made now where missing) page by page; then the patches beyond the cache through the stream
// buffer.
void DrawPatches(TerrainLODState& State, const Tarvik::VertexBufferFunctions& gl)
{
    const std::size_t inView = State.Drawn.size();
    State.FlushedTriangles = 0;
    if (!TryAllocating("Terrain draw: the patches in view", inView * 24, [&] {
            State.SlotOf.resize(inView);
            State.Counts.reserve(inView);
            State.Offsets.reserve(inView);
            State.FirstVertices.reserve(inView);
        }))
        return;
    bool beyond = false;
    for (std::size_t from = 0; from < inView; from += ORDER_RUN) {
        const std::size_t to = std::min(inView, from + ORDER_RUN);
        for (std::size_t i = from; i < to; ++i) {
            State.SlotOf[i] = SlotFor(State, gl, State.Drawn[i]);
            beyond |= State.SlotOf[i] == BEYOND_CACHE;
        }
        DrawRun(State, gl, from, to);
    }
    if (beyond) DrawBeyondCache(State, gl);
}

// Chooses the view's patches at Bound and leaves out the hidden ones (when Cull); returns whether
// culling applied. Met, when given, receives the bound the chosen patches meet (hidden ones
// included), which may be less than Bound.
bool ChooseAt(TerrainLODState& State, const ViewClip& View, bool Cull, double Bound,
              double* Met = nullptr)
{
    State.HiddenPatches = 0;
    double start = NowMs();
    State.Selector.Select(State.Tree, State.Place, View, Bound, State.Drawn);
    Split.SelectMs += NowMs() - start;
    if (Met != nullptr) {
        const double all = std::numeric_limits<double>::infinity();
        *Met = 0;
        for (const DrawnPatch& patch : State.Drawn)
            *Met = std::max(*Met, PatchScreenError(State.Tree, State.Place, View, patch.Key,
                                                   patch.Mask, all));
    }
    start = NowMs();
    const bool culled = Cull && State.Culling.Cull(State.Grid(), State.Tree, State.Place, View,
                                                   State.Selector, State.Drawn, State.HiddenPatches);
    Split.CullMs += NowMs() - start;
    return culled;
}

// Chooses the view's patches at MaxPixelError, or, when they take more triangles than the
// budget, at the least larger bound whose patches fit (counted after culling, as drawn); records
// the bound met. Returns whether culling applied.
bool ChooseWithinBudget(TerrainLODState& State, const ViewClip& View, bool Cull,
                        double MaxPixelError)
{
    State.PixelError = float(MaxPixelError);
    if (State.TriangleBudget <= 0) return ChooseAt(State, View, Cull, MaxPixelError);
    bool culled = false;
    double met = 0;
    const auto choose = [&](double Bound) {
        culled = ChooseAt(State, View, Cull, Bound, &met);
        std::int64_t triangles = 0;
        for (const DrawnPatch& patch : State.Drawn)
            triangles += State.TriangleCounts[patch.Mask][patch.Quarters];
        return triangles;
    };
    const double bound = BoundWithinBudget(MaxPixelError, State.TriangleBudget, choose);
    if (bound > MaxPixelError) State.PixelError = float(std::max(met, MaxPixelError));
    return culled;
}

ViewClip CurrentView()
{
    double projection[16], modelview[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    ViewClip view;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + row] * modelview[col * 4 + k];
            view.Clip[col * 4 + row] = sum;
        }
    view.ViewportWidth = viewport[2];
    view.ViewportHeight = viewport[3];
    return view;
}

// Whether a fragment behind a nearer one of the terrain can never reach the picture, whatever
// the order they come in: depth-tested and written, nothing that lets the nearer one through.
bool HiddenPartsNeverShow()
{
    GLint depthFunction = 0, polygonModes[2] = {0, 0}, clipPlanes = 0;
    GLboolean depthWrites = GL_FALSE;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    glGetIntegerv(GL_POLYGON_MODE, polygonModes);
    if (!glIsEnabled(GL_DEPTH_TEST) || !depthWrites ||
        (depthFunction != GL_LESS && depthFunction != GL_LEQUAL) ||
        polygonModes[0] != GL_FILL || polygonModes[1] != GL_FILL)
        return false;
    for (const GLenum capability : {GLenum(GL_BLEND), GLenum(GL_ALPHA_TEST),
                                    GLenum(GL_STENCIL_TEST), GLenum(GL_COLOR_LOGIC_OP),
                                    GLenum(GL_CULL_FACE), GLenum(GL_POLYGON_OFFSET_FILL)})
        if (glIsEnabled(capability)) return false;
    if (Tarvik::HasOpenGL13() && glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE)) return false;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &clipPlanes);
    for (GLint plane = 0; plane < clipPlanes; ++plane)
        if (glIsEnabled(GLenum(GL_CLIP_PLANE0 + plane))) return false;
    return true;
}

// Leaves out the triangles seen from below. The patches' triangles turn counter-clockwise seen
// from above; on the screen that is counter-clockwise when the view's x, y and w rows, taken
// about the eye, have a negative determinant (as gluPerspective with gluLookAt gives).
void CullUndersides(const ViewClip& View)
{
    const double* m = View.Clip;
    const double determinant = m[0] * (m[5] * m[11] - m[9] * m[7]) -
                               m[4] * (m[1] * m[11] - m[9] * m[3]) +
                               m[8] * (m[1] * m[7] - m[5] * m[3]);
    glFrontFace(determinant < 0 ? GL_CCW : GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
}

// The texture state Draw changes, to put back afterwards; the rest is pushed.
struct SavedBindings {
    GLint ArrayBuffer = 0, ElementBuffer = 0, ActiveUnit = GL_TEXTURE0, ClientUnit = GL_TEXTURE0;
};

// Object-linear coordinates on the active unit: s = a·x + b, t = c·z + d.
void GenerateCoordinates(double ScaleS, double OffsetS, double ScaleT, double OffsetT)
{
    const GLdouble planeS[4] = {ScaleS, 0, 0, OffsetS};
    const GLdouble planeT[4] = {0, 0, ScaleT, OffsetT};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGendv(GL_S, GL_OBJECT_PLANE, planeS);
    glTexGendv(GL_T, GL_OBJECT_PLANE, planeT);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
}

SavedBindings BeginState(const TerrainLODState& State)
{
    SavedBindings saved;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &saved.ArrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &saved.ElementBuffer);
    const bool units = Tarvik::HasOpenGL13();
    if (units) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.ActiveUnit);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &saved.ClientUnit);
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT);
    const double lastC = State.Field.Width - 1, lastR = State.Field.Height - 1;
    const double spacing = State.Place.Spacing;
    if (units) {
        const Tarvik::MultiTextureFunctions& mt = Tarvik::MultiTexture();
        mt.ActiveTexture(GL_TEXTURE0);
        mt.ClientActiveTexture(GL_TEXTURE0);
    }
    // s = c / (W − 1), t = r / (H − 1) from x and z.
    GenerateCoordinates(1 / (spacing * lastC), 0.5, -1 / (spacing * lastR), 0.5);
    if (units && State.DetailTexture != 0) {
        const Tarvik::MultiTextureFunctions& mt = Tarvik::MultiTexture();
        const double repeats = State.DetailRepeats / (spacing * std::max(lastC, lastR));
        mt.ActiveTexture(GL_TEXTURE1);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, State.DetailTexture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        GenerateCoordinates(repeats, 0.5 * lastC * spacing * repeats, -repeats,
                            0.5 * lastR * spacing * repeats);
        mt.ActiveTexture(GL_TEXTURE0);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (units) {
        const Tarvik::MultiTextureFunctions& mt = Tarvik::MultiTexture();
        mt.ClientActiveTexture(GL_TEXTURE1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        mt.ClientActiveTexture(GL_TEXTURE0);
    }
    return saved;
}

void EndState(const SavedBindings& Saved)
{
    glPopAttrib();
    glPopClientAttrib();
    const Tarvik::VertexBufferFunctions& gl = Tarvik::VertexBuffers();
    gl.BindBuffer(GL_ARRAY_BUFFER_ARB, GLuint(Saved.ArrayBuffer));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, GLuint(Saved.ElementBuffer));
    if (Tarvik::HasOpenGL13()) {
        const Tarvik::MultiTextureFunctions& mt = Tarvik::MultiTexture();
        mt.ActiveTexture(GLenum(Saved.ActiveUnit));
        mt.ClientActiveTexture(GLenum(Saved.ClientUnit));
    }
}

} // namespace

const DrawSplit& LastDrawSplit() { return Split; }

void SetTerrainMultiDraw(bool Enabled) { MultiDrawWanted = Enabled; }

bool ReleaseTerrainBuffers(TerrainLODState& State)
{
    const GLuint others[2] = {State.IndexBuffer, State.StreamBuffer};
    const std::size_t count = State.Pages.size() + (others[0] != 0) + (others[1] != 0);
    bool released = true;
    if (count != 0) {
        const HGLRC current = wglGetCurrentContext();
        if (current != nullptr && current == State.Context && Tarvik::HasVertexBufferObjects()) {
            const Tarvik::VertexBufferFunctions& gl = Tarvik::VertexBuffers();
            gl.DeleteBuffers(GLsizei(State.Pages.size()), State.Pages.data());
            gl.DeleteBuffers(2, others); // 0 is skipped
        } else {
            // Names belong to the context that made them: in another one they may be another
            // object's, so nothing is deleted.
            released = ReportFailure(
                "Terrain release: %d buffer objects of the terrain belong to a rendering context "
                "that is not current (or is gone); they are left to it",
                int(count));
        }
    }
    State.IndexBuffer = 0;
    State.StreamBuffer = 0;
    State.Pages.clear();
    State.Context = nullptr;
    State.Cached.clear();
    State.FreeSlots.clear();
    return released;
}

void TerrainLOD::Draw(float MaxPixelError)
{
    if (!State) return;
    TerrainLODState& s = *State;
    s.Triangles = 0;
    s.Patches = 0;
    s.HiddenPatches = 0;
    s.PixelError = 0;
    if (!Tarvik::HasVertexBufferObjects()) {
        ReportFailure("Terrain draw: the rendering context has no vertex buffer objects");
        return;
    }
    // Buffers made in another context are not this one's: they are forgotten and made again.
    const HGLRC context = wglGetCurrentContext();
    if (s.Context != context) {
        ReleaseTerrainBuffers(s);
        s.Context = context;
    }
    if (!(MaxPixelError > 0)) MaxPixelError = 0; // down to full resolution where visible
    const Tarvik::VertexBufferFunctions& gl = Tarvik::VertexBuffers();
    ++s.Frame;
    const std::size_t listBytes = s.Drawn.capacity() * sizeof(DrawnPatch);
    ViewClip view = CurrentView();
    ScaleClipToUnit(view);
    if (const char* why = ViewCannotShow(view)) {
        ReportFailure("Terrain draw: %s; nothing drawn", why);
        return;
    }
    const bool cull = s.CullHidden && HiddenPartsNeverShow();
    bool culled = false;
    Split = DrawSplit{};
    double start = NowMs();
    if (!TryAllocating("Terrain draw: the patches in view", listBytes, [&] {
            culled = ChooseWithinBudget(s, view, cull, MaxPixelError);
        }))
        return;
    const SavedBindings saved = BeginState(s);
    if (s.IndexBuffer == 0 && !MakeIndexBuffer(s, gl)) {
        EndState(saved);
        return;
    }
    if (culled) CullUndersides(view);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, s.IndexBuffer);
    start = NowMs();
    DrawPatches(s, gl);
    Split.SubmitMs = NowMs() - start - Split.NewPatchesMs;
    EndState(saved);
}

void TerrainLOD::Release()
{
    if (!State) return;
    ReleaseTerrainBuffers(*State);
    State.reset();
}

} // namespace TVK_Terrain
