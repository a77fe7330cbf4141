// Picking rays: a client pixel unprojected through the inverse of projection × modelview.
#include "pixel_ray.h"

#include "failure_report.h"

#include <cmath>

namespace Tarvik {

namespace {

using Matrix = double[16]; // column-major: element (row, column) at column * 4 + row

// Computes product = a × b for column-major matrices. `product` must be a separate array from `a`
// and `b`, because each entry is written while later entries still read the inputs. Called with
// projection then modelview, the result maps object coordinates to clip coordinates.
void Multiply(const Matrix a, const Matrix b, Matrix product)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            // a[k * 4 + row] is a(row, k) and b[column * 4 + k] is b(k, column), so the sum is the
            // dot product of a's row with b's column.
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
}

// The inverse by cofactors; false when the determinant is 0 or not a number.
bool Invert(const Matrix m, Matrix inverse)
{
    // `c` holds the adjugate in the same column-major layout as `m`, so dividing every entry by
    // the determinant gives the inverse.
    double c[16];
    c[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
           m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    c[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    c[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
           m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    c[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    c[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    c[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
           m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    c[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
           m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    c[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
            m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    c[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
           m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    c[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
           m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    c[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
            m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    c[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
            m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    c[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
           m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    c[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
           m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    c[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
            m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    c[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
            m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands the determinant along column 0 (m[0] to m[3]), reusing the matching cofactors c[0],
    // c[4], c[8] and c[12] already computed for the adjugate.
    const double determinant = m[0] * c[0] + m[1] * c[4] + m[2] * c[8] + m[3] * c[12];
    // Only an exact 0 is refused. A nearly singular matrix still inverts, to large values that
    // Unproject and RayUnderPixel then test for finiteness.
    if (determinant == 0 || !std::isfinite(determinant)) return false;
    for (int i = 0; i < 16; ++i) inverse[i] = c[i] / determinant;
    return true;
}

struct Point {
    double x, y, z;
};

// A point in normalised device coordinates taken back to object coordinates; false when it
// lands at infinity.
bool Unproject(const Matrix inverse, double x, double y, double z, Point& point)
{
    double out[4];
    // Multiplies the inverse by the column (x, y, z, 1), so out[3] is the homogeneous w that the
    // three coordinates are divided by.
    for (int row = 0; row < 4; ++row)
        out[row] = inverse[row] * x + inverse[4 + row] * y + inverse[8 + row] * z + inverse[12 + row];
    // A w of 0 puts the point at infinity, and an infinite or NaN w would make every coordinate
    // meaningless, so both count as failure.
    if (out[3] == 0 || !std::isfinite(out[3])) return false;
    point = {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

} // namespace

RayOutcome RayUnderPixel(const RayInputs& inputs, std::int32_t x, std::int32_t y,
                         TGLVector& origin, TGLVector& direction)
{
    const std::int32_t* viewport = inputs.viewport;
    // Width and height are the divisors of the normalised coordinates below, so an empty viewport
    // is refused before any matrix work.
    if (viewport[2] <= 0 || viewport[3] <= 0) return RayOutcome::EmptyViewport;
    double combined[16], inverse[16];
    Multiply(inputs.projection, inputs.modelview, combined);
    if (!Invert(combined, inverse)) return RayOutcome::Singular;
    // The pixel's centre in OpenGL's window coordinates (origin bottom-left), then in -1..1.
    const double windowX = double(x) + 0.5;
    // Client y counts down from the top and OpenGL's window y counts up from the bottom. With
    // drawableHeight 600, client row 0 becomes 599.5, the centre of the top row.
    const double windowY = double(inputs.drawableHeight) - double(y) - 0.5;
    // With viewport {0, 0, 800, 600} and x 399: windowX 399.5 gives ndcX = 2 × 399.5 / 800 − 1 =
    // −0.00125, just left of the centre.
    const double ndcX = 2 * (windowX - viewport[0]) / viewport[2] - 1;
    const double ndcY = 2 * (windowY - viewport[1]) / viewport[3] - 1;
    Point nearPoint, farPoint;
    // Normalised depth −1 is the near plane and +1 is the far one. Their difference gives the
    // ray's direction.
    if (!Unproject(inverse, ndcX, ndcY, -1, nearPoint) ||
        !Unproject(inverse, ndcX, ndcY, 1, farPoint))
        return RayOutcome::Singular;
    const Point d{farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as !(length > 0) so that a NaN length fails too. Near and far points that coincide
    // give no direction and are refused.
    if (!(length > 0) || !std::isfinite(length)) return RayOutcome::Singular;
    // The outputs are written only here, after every check has passed, so a failed call leaves the
    // caller's vectors as they were.
    origin = {float(nearPoint.x), float(nearPoint.y), float(nearPoint.z)};
    direction = {float(d.x / length), float(d.y / length), float(d.z / length)};
    return RayOutcome::Made;
}

bool PixelRay(std::int32_t X, std::int32_t Y, TGLVector& Origin, TGLVector& Direction)
{
    // Checked first, so that none of the glGet calls below runs without a current context.
    if (wglGetCurrentContext() == nullptr)
        return ReportFailure("pixel ray (%d, %d): no OpenGL context is current", X, Y);
    RayInputs inputs;
    glGetDoublev(GL_PROJECTION_MATRIX, inputs.projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, inputs.modelview);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i) inputs.viewport[i] = viewport[i];
    inputs.drawableHeight = Height;
    // Made and EmptyViewport return inside the switch. Singular falls out to the final report, so
    // every outcome ends in a return.
    switch (RayUnderPixel(inputs, X, Y, Origin, Direction)) {
    case RayOutcome::Made: return true;
    case RayOutcome::EmptyViewport:
        return ReportFailure("pixel ray (%d, %d): the viewport is empty (%d x %d)", X, Y,
                             viewport[2], viewport[3]);
    case RayOutcome::Singular: break;
    }
    return ReportFailure("pixel ray (%d, %d): the projection and modelview matrices are singular",
                         X, Y);
}

} // namespace Tarvik
