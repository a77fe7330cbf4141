// What the terrain benchmarks share about a frame: ending it (swap, wait for the driver, pump the
// window's messages) and the true on-screen error of what was drawn, measured as the tests do.
#pragma once

#include "tarvik/tarvik.h"
#include "tarvik/tvk_terrain.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace Bench {

// Shows the frame and waits until the driver has finished it, so its time is all counted.
inline void EndTerrainFrame()
{
    SwapBuffers(Tarvik::DCWindow);
    glFinish();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// The fill floor's picture: two triangles over the whole viewport under identity matrices,
// facing +z, texture coordinates 0 to 1 across it (unused when texturing is off).
inline void DrawViewportQuad()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& p : corners) {
        glTexCoord2f((p[0] + 1) / 2, (p[1] + 1) / 2);
        glVertex3f(p[0], p[1], 0.5f);
    }
    glEnd();
}

// Appends the true on-screen error of what was drawn in the back buffer: at every third pixel
// away from silhouettes, the distance on the screen between the drawn point (unprojected from
// the depth buffer) and the full-resolution surface straight above or below it. The projection
// is a perspective one with planes at NearPlane and FarPlane.
inline void AppendTrueErrors(const TVK_Terrain::TerrainLOD& Terrain, int ViewWidth,
                             int ViewHeight, double NearPlane, double FarPlane,
                             std::vector<double>& Errors)
{
    std::vector<float> depth(std::size_t(ViewWidth) * std::size_t(ViewHeight));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, ViewWidth, ViewHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    double projection[16], modelview[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const auto at = [&](int x, int y) { return double(depth[std::size_t(y) * ViewWidth + x]); };
    const auto distance = [&](double d) {
        const double ndc = 2 * d - 1;
        return 2 * NearPlane * FarPlane / (FarPlane + NearPlane - ndc * (FarPlane - NearPlane));
    };
    for (int y = 3; y < ViewHeight - 3; y += 3)
        for (int x = 3; x < ViewWidth - 3; x += 3) {
            const double d = at(x, y);
            if (d >= 1) continue;
            bool edge = false;
            for (int dy = -2; dy <= 2 && !edge; ++dy)
                for (int dx = -2; dx <= 2 && !edge; ++dx) {
                    const double next = at(x + dx, y + dy);
                    edge = next >= 1 || std::fabs(distance(next) - distance(d)) > 0.03 * distance(d);
                }
            if (edge) continue;
            double wx, wy, wz, sx, sy, sz;
            gluUnProject(x + 0.5, y + 0.5, d, modelview, projection, viewport, &wx, &wy, &wz);
            const double full = Terrain.HeightAt(float(wx), float(wz));
            if (std::isnan(full)) continue;
            gluProject(wx, full, wz, modelview, projection, viewport, &sx, &sy, &sz);
            Errors.push_back(std::hypot(sx - (x + 0.5), sy - (y + 0.5)));
        }
}

} // namespace Bench
