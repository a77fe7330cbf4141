// Fitting a view into a triangle budget: the finest bound on the on-screen error whose choice of
// patches fits. Platform-free: the choice is made by the caller's function.
#pragma once

#include <cstdint>
#include <functional>

namespace TVK_Terrain {

// The search stops once the bound that fits is within this factor of one that does not.
constexpr double BUDGET_BOUND_PRECISION = 1.02;
// Bounds are searched up to this many pixels; past it, the coarsest choice (an infinite bound).
constexpr double BUDGET_LARGEST_BOUND = 1e7;

// The least bound, from Asked (0 or more) up, at which Choose (which makes the choice at a bound
// and returns its triangles) gives at most Budget triangles, to within BUDGET_BOUND_PRECISION;
// infinity when even the bound past BUDGET_LARGEST_BOUND needs more. The last call to Choose is
// made with the bound returned, so the caller's choice is that one. Triangles are taken to fall
// as the bound grows, roughly as a power of it; where they do not, the bound still fits.
double BoundWithinBudget(double Asked, std::int64_t Budget,
                         const std::function<std::int64_t(double)>& Choose);

} // namespace TVK_Terrain
