// The budget's search: grow the bound until the choice fits, then close in on the least bound
// that fits, interpolating in logarithms (triangles fall roughly as a power of the bound), each
// guess kept inside the bracket so that the bracket always shrinks.
#include "terrain_lod_budget.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TVK_Terrain {

namespace {

// Where to start when the asked bound is 0 (full resolution), in pixels.
constexpr double SMALLEST_BOUND = 1.0 / 64;
// Most growth of the bound in one step while looking for one that fits.
constexpr double LARGEST_GROWTH = 64;
// A guess stays this far inside the bracket (as a fraction of its logarithm).
constexpr double GUESS_MARGIN = 0.1;
constexpr int MOST_STEPS = 40;

} // namespace

double BoundWithinBudget(double Asked, std::int64_t Budget,
                         const std::function<std::int64_t(double)>& Choose)
{
    const double infinity = std::numeric_limits<double>::infinity();
    double low = Asked > 0 ? Asked : 0;
    std::int64_t lowCount = Choose(low);
    if (lowCount <= Budget) return low;
    // Grow: a bound that fits, aiming where triangles would fit if they fell as 1 / bound.
    double high = 0;
    std::int64_t highCount = 0;
    for (int step = 0;; ++step) {
        const double wanted = double(lowCount) / double(std::max<std::int64_t>(Budget, 1));
        double guess = low > 0 ? low * std::clamp(wanted, 2.0, LARGEST_GROWTH) : SMALLEST_BOUND;
        if (guess > BUDGET_LARGEST_BOUND || step >= MOST_STEPS) guess = infinity;
        const std::int64_t count = Choose(guess);
        if (count <= Budget) {
            high = guess;
            highCount = count;
            break;
        }
        if (guess == infinity) return infinity; // even the coarsest choice needs more
        low = guess;
        lowCount = count;
    }
    if (high == infinity) {
        // Only the coarsest fits so far: look for a finite bound that fits too.
        const double finite = std::max(low, SMALLEST_BOUND) * LARGEST_GROWTH;
        const std::int64_t count = Choose(finite);
        if (count > Budget) {
            Choose(infinity);
            return infinity;
        }
        high = finite;
        highCount = count;
    }
    double last = high;
    for (int step = 0; step < MOST_STEPS && high > low * BUDGET_BOUND_PRECISION; ++step) {
        double t = 0.5;
        if (low > 0 && highCount > 0 && lowCount > highCount)
            t = std::log(double(lowCount) / double(Budget)) /
                std::log(double(lowCount) / double(highCount));
        t = std::clamp(t, GUESS_MARGIN, 1 - GUESS_MARGIN);
        const double guess = low > 0 ? low * std::pow(high / low, t) : high * t;
        const std::int64_t count = Choose(guess);
        last = guess;
        if (count <= Budget) {
            high = guess;
            highCount = count;
        } else {
            low = guess;
            lowCount = count;
        }
    }
    if (last != high) Choose(high);
    return high;
}

} // namespace TVK_Terrain
