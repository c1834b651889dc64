#pragma once
// The knapping model: a flint nodule under a chalky cortex, sampled on a regular grid, from which
// flakes are struck one after another. Every removal is an implicit region bounded by its fracture
// surface (a height field over the flaking face: the bulb of percussion under the platform, low
// undulations, a feather or hinge termination); a piece is what the region takes of the material
// that is still there, so neighbouring pieces are bounded by the same surface by construction.

#include "specimen/detail/Random.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace refit::specimen {

using DVec3 = glm::dvec3;

enum class Termination { Feather, Hinge };
enum class Phase { Opening, Decortication, Shaping, Crest, Blade, Tablet, Bladelet, Core };

const char* phaseName(Phase p);

// The nodule before knapping: a knobbly ellipsoid about one unit long; the cortex is the shell
// within cortexDepth of its surface.
struct Nodule {
    DVec3 radii{0.5, 0.37, 0.33};
    struct Knob {
        DVec3 direction;
        double height;
        double spread;
    };
    std::vector<Knob> knobs;
    struct Wave {
        DVec3 direction;
        double frequency, phase, amplitude;
    };
    std::vector<Wave> waves;

    static Nodule make(Random& random);
    // Negative inside, about the distance to the surface near it.
    double field(const DVec3& p) const;
    // How deep the cortex reaches at p (it varies a little over the nodule).
    double cortexDepth(const DVec3& p) const;
};

// One removal. Its frame sits at the point of percussion: `along` runs down the flaking face in
// the direction of the blow, `out` leaves the face, `lateral` completes the frame.
struct Flake {
    Phase phase = Phase::Decortication;
    Termination termination = Termination::Feather;
    DVec3 origin{0}, along{1, 0, 0}, lateral{0, 1, 0}, out{0, 0, 1};
    double length = 0.2, width = 0.15, thickness = 0.03, bulb = 0.01, butt = 0.02;
    double spread = 0.55;    // width at the platform relative to the widest part
    double undulation = 0.0; // amplitude of the low waves on the fracture surface
    double wavelength = 0.04;
    double dip = 0;    // how far the fracture was lowered under the face's hollows
    bool flat = false; // a flat fracture (opening split, core tablet) instead of one that follows
                       // the face
    double fit[6] = {0, 0, 0, 0, 0, 0}; // the smoothed face ahead: c = fit(a, b)
    DVec3 lo{0}, hi{0};                 // where the field can be negative
    // Grid voxels inside the field that the blow did not take (slivers cut off from the flake),
    // sorted.
    std::vector<std::size_t> keep;

    // Negative inside the removed region.
    double field(const DVec3& p) const;
    // The point in the flake's frame.
    DVec3 local(const DVec3& p) const;
};

// A sampled scalar field over the grid, index (i, j, k) -> i + nx * (j + ny * k).
struct Grid {
    glm::ivec3 size{0};
    DVec3 origin{0};
    double voxel = 0;
    std::size_t count() const {
        return static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) *
               static_cast<std::size_t>(size.z);
    }
    std::size_t index(int i, int j, int k) const {
        return static_cast<std::size_t>(i) +
               static_cast<std::size_t>(size.x) *
                   (static_cast<std::size_t>(j) +
                    static_cast<std::size_t>(size.y) * static_cast<std::size_t>(k));
    }
    DVec3 point(int i, int j, int k) const { return origin + voxel * DVec3(i, j, k); }
};

// The index box [lo, hi] of grid voxels, inclusive.
struct VoxelBox {
    glm::ivec3 lo{0}, hi{-1};
    bool empty() const { return hi.x < lo.x || hi.y < lo.y || hi.z < lo.z; }
};

struct KnappingOptions {
    int removals = 102;
    int resolution = 200; // voxels along the nodule's longest axis
};

// Strikes the whole sequence; afterwards every grid voxel inside the nodule belongs to one
// piece: removal k is label k, the core is label flakes().size(), outside is -1.
class Knapping {
public:
    Knapping(const KnappingOptions& options, Random& random);

    void run() {
        for (int k = 0; k < options_.removals; ++k) {
            strikeNext(k);
            commit(k);
        }
        for (std::size_t v = 0; v < labels_.size(); ++v)
            if (labels_[v] == Unassigned)
                labels_[v] = static_cast<std::int16_t>(flakes_.size());
    }
    int coreLabel() const { return static_cast<int>(flakes_.size()); }
    int label(std::size_t v) const { return labels_[v]; }
    // The fields that bound the pieces, at any point.
    double noduleField(const DVec3& p) const { return nodule_.field(p); }
    double flakeField(int k, const DVec3& p) const {
        return flakes_[static_cast<std::size_t>(k)].field(p);
    }

    const Grid& grid() const { return grid_; }
    const Nodule& nodule() const { return nodule_; }
    const std::vector<Flake>& flakes() const { return flakes_; }

    // The outward normal of surface `surface` at p (-1: the nodule's outside; k: the fracture of
    // removal k, pointing out of the flake), from the analytic fields.
    DVec3 normalAt(int surface, const DVec3& p) const;
    // Nodule volume as the grid samples it.
    double noduleVolume() const;

private:
    void strikeNext(int k);
    void commit(int k);
    bool propose(int k, int attempt, Flake& f);
    bool strike(Flake& f);
    bool accept(Flake& f);
    bool surfacePoint(const DVec3& from, const DVec3& direction, DVec3& point, DVec3& normal) const;
    double material(const DVec3& p) const;
    double removedAt(const DVec3& p, int before, int* which) const;
    VoxelBox boxOf(const DVec3& lo, const DVec3& hi) const;
    double platformX() const;

    KnappingOptions options_;
    Random& random_;
    Nodule nodule_;
    Grid grid_;
    std::vector<float> nodule_field_; // per voxel
    std::vector<float> removed_;      // per voxel: the removals' union, min of their fields
    static constexpr std::int16_t Unassigned = -2;
    std::vector<std::int16_t> labels_; // per voxel
    std::vector<Flake> flakes_;
    struct Plan {
        Phase phase;
        int index, count; // within the phase
    };
    std::vector<Plan> plan_;
    double scale_ = 1; // sizes shrink when more pieces are asked for
    int attempt_ = 0;
};

} // namespace refit::specimen
