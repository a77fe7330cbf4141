// Leaving out the patches that nearer terrain hides. A patch is left out only when every ray
// from the eye to it provably passes through drawn terrain first, so the picture stays the same
// pixel for pixel; the rest are put in order, nearest first. Platform-free.
//
// Why it holds: the eye stands over the field, above every patch within reach of the near plane,
// so each ray into the view starts above the surface where it enters the view. The drawn patches
// join without cracks, and a patch left out of the view (wholly outside it) cannot be passed
// through by a ray inside the view, so a ray that is below the surface somewhere must have
// crossed a drawn triangle before that point. A horizon per compass direction keeps, for the
// patches already passed, the steepest ray still sure to be below one of them; a patch wholly
// below the horizon and farther than every patch that raised it is hidden.
#pragma once

#include "terrain_lod_tree.h"

#include <vector>

namespace TVK_Terrain {

// Compass directions of the horizon, around the eye.
constexpr int HORIZON_DIRECTIONS = 4096;

// The centre of projection of a view in world coordinates and how far from it the near plane's
// corners lie. False for a view without one (an orthographic projection) or a singular one.
bool ViewEye(const ViewClip& View, double (&Eye)[3], double& NearReach);

class HiddenPatchCulling {
public:
    // False, with a reason recorded, when its working memory cannot be allocated.
    bool Prepare();
    // Removes from Drawn the patches the others hide (and counts them in HiddenCount), leaves
    // hidden quarters out of the rest (DrawnPatch::Quarters), orders them nearest first, and
    // returns true. Returns false with Drawn as it was when the view
    // does not allow the argument above: no centre of projection, the eye not over the field or
    // too near the surface, or a drawn patch beside one left out of the view that is too coarse
    // to meet it on its samples. When true, no triangle's underside can show either: a ray
    // reaches one only from below the surface.
    bool Cull(const SampleGrid& Grid, const LodTree& Tree, const FieldPlacement& Place,
              const ViewClip& View, const PatchSelector& Selection, std::vector<DrawnPatch>& Drawn,
              int& HiddenCount);
    std::size_t Bytes() const;

    // A patch is judged by parts: the tree's patches two levels finer that tile it (four to a
    // quarter). Each of its quads lies in one of them with all its vertices, so its surface there
    // stays within that part's sample range.
    static constexpr int MAX_PARTS = 16;
    struct Part {
        double Nearest, Farthest; // horizontal distances of its rectangle from the eye
        double First, Last;       // horizon positions it spans, unwrapped
        double Top, Bottom; // steepest slope of a ray reaching its box; a ray this steep or less
                            // passes under the base of its box somewhere
        bool AroundEye;     // the eye stands over its rectangle
        int Quarters;       // the patch's quarters it lies in
    };

private:
    struct Candidate {
        DrawnPatch Patch;
        float Nearest, Farthest;
    };
    int Parts(const LodTree& Tree, const FieldPlacement& Place, const PatchKey& Key,
              Part (&Out)[MAX_PARTS]) const;
    // The quarters of a patch with a part not below the horizon (0: all hidden).
    int QuartersInSight(const LodTree& Tree, const FieldPlacement& Place,
                        const PatchKey& Key) const;
    void Raise(const LodTree& Tree, const FieldPlacement& Place, const PatchKey& Key);

    double Eye_[3] = {};
    std::vector<float> Horizon_;
    std::vector<Candidate> Candidates_;
    std::vector<std::uint32_t> Waiting_;
};

} // namespace TVK_Terrain
