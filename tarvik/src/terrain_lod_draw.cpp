// TerrainLOD's OpenGL side: the shared index buffer of the join masks, the cache of patch
// vertex buffers, drawing the patches a view needs, and putting back the state it changes.
// Texture coordinates come from object-linear texture generation (unit 0 over the field, unit 1
// for the detail texture), so a vertex holds only its position and normal.
#include "failure_report.h"
#include "gl_extensions.h"
#include "terrain_lod_budget.h"
#include "terrain_lod_state.h"

#include <algorithm>
#include <limits>

namespace TVK_Terrain {

using Tarvik::ReportFailure;
using Tarvik::TryAllocating;

namespace {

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

// Makes room when the cache is full: the least recently drawn quarter of the buffers not drawn
// this frame become spares at once (one pass over the cache, not one per new patch).
void MakeRoom(TerrainLODState& State)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>>& stale = State.Stale;
    stale.clear();
    if (!TryAllocating("Terrain draw: patch cache", State.Buffers.size() * (sizeof stale[0] + 4),
                       [&] {
                           stale.reserve(State.Buffers.size());
                           State.Spare.reserve(State.Spare.size() + State.Buffers.size());
                       }))
        return;
    for (const auto& entry : State.Buffers)
        if (entry.second.LastDrawn < State.Frame)
            stale.push_back({entry.second.LastDrawn, entry.first});
    if (stale.empty()) return; // everything cached is in view: keep it
    const std::size_t count =
        std::min(stale.size(), std::max<std::size_t>(1, State.Buffers.size() / 4));
    const auto cut = stale.begin() + std::ptrdiff_t(count);
    std::nth_element(stale.begin(), cut - 1, stale.end());
    for (auto it = stale.begin(); it != cut; ++it) {
        const auto found = State.Buffers.find(it->second);
        State.Spare.push_back(found->second.Buffer);
        State.Buffers.erase(found);
    }
}

// A buffer for a new patch: a spare (already of the patch size: Fresh false), or a new name
// while the cache has room (Fresh true); 0 when the view alone fills the cache.
GLuint BufferForNewPatch(TerrainLODState& State, const Tarvik::VertexBufferFunctions& gl,
                         bool& Fresh)
{
    Fresh = false;
    if (State.Spare.empty() &&
        (State.Buffers.size() + 1) * PATCH_BUFFER_BYTES <= PATCH_CACHE_BYTES) {
        GLuint name = 0;
        gl.GenBuffers(1, &name);
        Fresh = true;
        return name;
    }
    if (State.Spare.empty()) MakeRoom(State);
    if (State.Spare.empty()) return 0;
    const GLuint name = State.Spare.back();
    State.Spare.pop_back();
    return name;
}

// The vertex buffer of a patch, made when missing; 0 when memory runs out.
GLuint PatchBufferFor(TerrainLODState& State, const Tarvik::VertexBufferFunctions& gl,
                      const PatchKey& Key)
{
    const std::uint64_t key = PatchCacheKey(Key);
    const auto found = State.Buffers.find(key);
    if (found != State.Buffers.end()) {
        found->second.LastDrawn = State.Frame;
        return found->second.Buffer;
    }
    if (State.Scratch.size() != std::size_t(PATCH_VERTICES) &&
        !TryAllocating("Terrain draw: patch vertices", PATCH_BUFFER_BYTES,
                       [&] { State.Scratch.resize(PATCH_VERTICES); }))
        return 0;
    FillPatchVertices(State.Grid(), State.Place, Key,
                      State.Tree.Levels[std::size_t(Key.Level)].Step, State.Scratch.data());
    bool fresh = false;
    PatchBuffer entry;
    entry.Buffer = BufferForNewPatch(State, gl, fresh);
    entry.LastDrawn = State.Frame;
    if (entry.Buffer == 0) {
        // The view alone needs more than the cache holds: the rest pass through one buffer
        // each frame, so memory stays bounded however many patches a view asks for.
        if (State.StreamBuffer == 0) gl.GenBuffers(1, &State.StreamBuffer);
        gl.BindBuffer(GL_ARRAY_BUFFER_ARB, State.StreamBuffer);
        gl.BufferData(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(PATCH_BUFFER_BYTES), State.Scratch.data(),
                      GL_STREAM_DRAW_ARB);
        return State.StreamBuffer;
    }
    if (!TryAllocating("Terrain draw: patch cache", 64,
                       [&] { State.Buffers.emplace(key, entry); })) {
        gl.DeleteBuffers(1, &entry.Buffer);
        return 0;
    }
    gl.BindBuffer(GL_ARRAY_BUFFER_ARB, entry.Buffer);
    // A spare keeps its storage: writing into it costs far less than making new storage.
    if (fresh)
        gl.BufferData(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(PATCH_BUFFER_BYTES), State.Scratch.data(),
                      GL_STATIC_DRAW_ARB);
    else
        gl.BufferSubData(GL_ARRAY_BUFFER_ARB, 0, GLsizeiptrARB(PATCH_BUFFER_BYTES),
                         State.Scratch.data());
    return entry.Buffer;
}

// Chooses the view's patches at Bound and leaves out the hidden ones (when Cull); returns whether
// culling applied. Met, when given, receives the bound the chosen patches meet (hidden ones
// included), which may be less than Bound.
bool ChooseAt(TerrainLODState& State, const ViewClip& View, bool Cull, double Bound,
              double* Met = nullptr)
{
    State.HiddenPatches = 0;
    State.Selector.Select(State.Tree, State.Place, View, Bound, State.Drawn);
    if (Met != nullptr) {
        const double all = std::numeric_limits<double>::infinity();
        *Met = 0;
        for (const DrawnPatch& patch : State.Drawn)
            *Met = std::max(*Met, PatchScreenError(State.Tree, State.Place, View, patch.Key,
                                                   patch.Mask, all));
    }
    return Cull && State.Culling.Cull(State.Grid(), State.Tree, State.Place, View, State.Selector,
                                      State.Drawn, State.HiddenPatches);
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

void ReleaseTerrainBuffers(TerrainLODState& State)
{
    const bool haveBuffers = !State.Buffers.empty() || !State.Spare.empty() ||
                             State.IndexBuffer != 0 || State.StreamBuffer != 0;
    if (haveBuffers && Tarvik::HasVertexBufferObjects()) {
        const Tarvik::VertexBufferFunctions& gl = Tarvik::VertexBuffers();
        for (auto& entry : State.Buffers) gl.DeleteBuffers(1, &entry.second.Buffer);
        if (!State.Spare.empty()) gl.DeleteBuffers(GLsizei(State.Spare.size()), State.Spare.data());
        if (State.IndexBuffer != 0) gl.DeleteBuffers(1, &State.IndexBuffer);
        if (State.StreamBuffer != 0) gl.DeleteBuffers(1, &State.StreamBuffer);
    }
    State.Buffers.clear();
    State.Spare.clear();
    State.IndexBuffer = 0;
    State.StreamBuffer = 0;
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
    for (const DrawnPatch& patch : s.Drawn) {
        const GLuint buffer = PatchBufferFor(s, gl, patch.Key);
        if (buffer == 0) continue;
        gl.BindBuffer(GL_ARRAY_BUFFER_ARB, buffer);
        glVertexPointer(3, GL_FLOAT, sizeof(PatchVertex), nullptr);
        glNormalPointer(GL_SHORT, sizeof(PatchVertex),
                        reinterpret_cast<const void*>(offsetof(PatchVertex, NX)));
        const std::int32_t first = s.MaskFirst[patch.Mask][patch.Quarters];
        const std::int32_t count = s.MaskCount[patch.Mask][patch.Quarters];
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(std::size_t(first) * 2));
        s.Triangles += count / 3;
        ++s.Patches;
    }
    EndState(saved);
}

void TerrainLOD::Release()
{
    if (!State) return;
    ReleaseTerrainBuffers(*State);
    State.reset();
}

} // namespace TVK_Terrain
