/*
 * Carves a voxelised ellipsoid into pieces by subtracting one implicit region after another. The
 * constructor samples the nodule and plans the phases. For each removal strikeNext asks propose
 * for a random placement, strike fits it to the face that is left, accept tests it on the grid,
 * and commit records it in removed_ and labels_. The next proposal sees the remaining stone
 * through those arrays, so a flake must be committed before another is struck. Negative field
 * values mean inside throughout, and all draws share one Random, so an added or dropped draw
 * changes the pieces that follow.
 */
#include "specimen/detail/Knapping.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace refit::specimen {

namespace {

constexpr double Pi = 3.14159265358979323846;

DVec3 randomDirection(Random& r) {
    for (;;) {
        DVec3 d(r.range(-1, 1), r.range(-1, 1), r.range(-1, 1));
        double l = glm::length(d);
        // Points outside the unit ball are redrawn so that directions do not bunch towards the
        // cube's corners; points near the centre are redrawn because dividing by a tiny length is
        // ill-conditioned.
        if (l > 0.1 && l <= 1)
            return d / l;
    }
}

// The direction wanted, made tangent to a surface with normal n.
DVec3 tangentOf(const DVec3& n, const DVec3& wanted) {
    DVec3 t = wanted - n * glm::dot(wanted, n);
    double l = glm::length(t);
    // The wanted direction is parallel to n, so nothing is left after the projection. Any tangent
    // will do: the axis crossed with n is one that n is not close to, so for n = (1, 0, 0) the y
    // axis gives (0, 0, 1).
    if (l < 1e-6) {
        t = glm::cross(n, std::fabs(n.x) < 0.9 ? DVec3(1, 0, 0) : DVec3(0, 1, 0));
        l = glm::length(t);
    }
    return t / l;
}

// Least squares of c = f0 + f1 a + f2 b + f3 a^2 + f4 a b + f5 b^2.
bool fitQuadric(const std::vector<DVec3>& samples, double out[6]) {
    // The normal equations, with the right-hand side in column 6.
    double m[6][7] = {};
    for (const DVec3& s : samples) {
        double row[6] = {1, s.x, s.y, s.x * s.x, s.x * s.y, s.y * s.y};
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j)
                m[i][j] += row[i] * row[j];
            m[i][6] += row[i] * s.z;
        }
    }
    for (int i = 0; i < 6; ++i)
        m[i][i] += 1e-9; // keeps a thin row of samples solvable
    for (int c = 0; c < 6; ++c) {
        // Swapping in the row with the largest entry keeps the division by the pivot stable; a
        // column with no usable entry means the samples do not determine the surface.
        int pivot = c;
        for (int r = c + 1; r < 6; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c]))
                pivot = r;
        if (std::fabs(m[pivot][c]) < 1e-14)
            return false;
        for (int j = 0; j < 7; ++j)
            std::swap(m[c][j], m[pivot][j]);
        // Rows above the pivot are cleared as well as those below, so only the diagonal is left at
        // the end and no back substitution is needed.
        for (int r = 0; r < 6; ++r) {
            if (r == c)
                continue;
            double k = m[r][c] / m[c][c];
            for (int j = c; j < 7; ++j)
                m[r][j] -= k * m[c][j];
        }
    }
    for (int i = 0; i < 6; ++i)
        out[i] = m[i][6] / m[i][i];
    return true;
}

} // namespace

const char* phaseName(Phase p) {
    switch (p) {
    case Phase::Opening:
        return "opening";
    case Phase::Decortication:
        return "decortication";
    case Phase::Shaping:
        return "shaping";
    case Phase::Crest:
        return "crest";
    case Phase::Blade:
        return "blade";
    case Phase::Tablet:
        return "tablet";
    case Phase::Bladelet:
        return "bladelet";
    case Phase::Core:
        return "core";
    }
    return "?";
}

Nodule Nodule::make(Random& random) {
    Nodule n;
    n.radii = DVec3(0.5, random.range(0.34, 0.38), random.range(0.30, 0.34));
    int knobs = 8 + static_cast<int>(random.next() % 5);
    // field() subtracts a knob's height, so a positive one swells the surface and a negative one
    // dents it.
    for (int i = 0; i < knobs; ++i)
        n.knobs.push_back(
            {randomDirection(random), random.range(-0.02, 0.07), random.range(0.25, 0.5)});
    for (int i = 0; i < 5; ++i)
        n.waves.push_back({randomDirection(random), random.range(4, 9), random.range(0, 2 * Pi),
                           random.range(0.003, 0.008)});
    return n;
}

double Nodule::field(const DVec3& p) const {
    double k0 = glm::length(p / radii);
    double k1 = glm::length(p / (radii * radii));
    // A first-order distance to the ellipsoid. With radii.x = 0.5 and p = (0.6, 0, 0), k0 is 1.2
    // and k1 is 2.4, giving 1.2 * 0.2 / 2.4 = 0.1. At the centre k1 vanishes, so the smallest
    // radius stands in as the depth.
    double e = k1 > 1e-12 ? k0 * (k0 - 1) / k1 : -radii.z;
    DVec3 onUnit = k0 > 1e-12 ? (p / radii) / k0 : DVec3(1, 0, 0);
    for (const Knob& k : knobs) {
        // Knobs are measured between directions on the unit sphere, so one acts along the whole
        // ray from the centre; its effect falls to 1/e at a distance of spread.
        DVec3 d = onUnit - k.direction;
        e -= k.height * std::exp(-glm::dot(d, d) / (k.spread * k.spread));
    }
    for (const Wave& w : waves)
        e += w.amplitude * std::sin(w.frequency * glm::dot(p, w.direction) + w.phase);
    return e;
}

double Nodule::cortexDepth(const DVec3& p) const {
    // The two relief terms add at most 0.011 either way, so the depth stays between 0.013 and
    // 0.035.
    return 0.024 + 0.007 * std::sin(11 * p.x + 1.3) * std::sin(9 * p.y - 0.4) +
           0.004 * std::sin(23 * p.z + 7 * p.x);
}

DVec3 Flake::local(const DVec3& p) const {
    DVec3 d = p - origin;
    // Dot products invert the frame only because the three axes are unit length and perpendicular,
    // which tangentOf and strike() provide.
    return {glm::dot(d, along), glm::dot(d, lateral), glm::dot(d, out)};
}

double Flake::field(const DVec3& p) const {
    // The fracture has no upper limit of its own along out, so this box is what closes the region.
    // The value jumps to 1 at its faces, which is why accept() refuses a flake that has material
    // there.
    if (p.x < lo.x || p.y < lo.y || p.z < lo.z || p.x > hi.x || p.y > hi.y || p.z > hi.z)
        return 1.0;
    DVec3 q = local(p);
    double a = q.x, b = q.y, c = q.z;
    double x = a / length;
    double profile;
    if (x <= 0) {
        profile = 1;
    } else if (termination == Termination::Feather) {
        // Thins steadily to nothing at the tip: halfway along, 1 - 0.5^2.2 leaves about 0.78 of
        // the thickness.
        profile = 1 - std::pow(x, 2.2);
    } else {
        // A hinge keeps its full thickness and then rounds off in a quarter ellipse over the last
        // part r. With thickness 0.03 and length 0.2, r is 0.21, so the rounding starts at 0.79 of
        // the length.
        double r = std::min(0.5, 1.4 * thickness / length);
        double s0 = 1 - r;
        if (x < s0)
            profile = 1;
        else if (x <= 1) {
            double u = (x - s0) / r;
            profile = std::sqrt(std::max(0.0, 1 - u * u));
        } else
            profile = -(x - 1) * 10;
    }
    double xc = std::clamp(x, 0.0, 1.0);
    // Widest at mid-length and narrowed to spread at both ends: width 0.2 with spread 0.5 gives a
    // half width of 0.05 at the ends and 0.1 in the middle.
    double halfWidth = 0.5 * width * (spread + (1 - spread) * std::sin(Pi * xc));
    double side = 1 - (b / halfWidth) * (b / halfWidth);
    // Past a corner of the outline both factors are negative and their product would be positive,
    // opening a false region there. The product is therefore used only when both are positive;
    // otherwise the lesser one drives the depth to zero or below.
    double inside = profile > 0 && side > 0 ? profile * side : 0;
    double depth = inside > 0 ? thickness * inside : thickness * std::min(profile, side);
    double bulbWidth = 0.35 * 0.5 * width * (spread + (1 - spread) * std::sin(Pi * 0.07));
    double da = (a - 0.07 * length) / (0.16 * length), db = b / bulbWidth;
    // The bulb is a Gaussian bump centred 7% of the way down the flake, with its width tied to the
    // outline's width at that point.
    depth += bulb * std::exp(-da * da - db * db);
    if (inside > 0 && undulation > 0) {
        double r = std::sqrt(a * a + b * b);
        // The waves are rings around the point of percussion; the factor inside fades them out
        // towards the edges.
        depth += undulation * inside * std::sin(2 * Pi * r / wavelength);
    }
    double surface = 0;
    if (!flat) {
        // Beyond the patch that strike() sampled, the fit is held at its border value, since a
        // quadratic can curve away quickly there.
        double ac = std::clamp(a, 0.0, length), bc = std::clamp(b, -0.5 * width, 0.5 * width);
        surface = fit[0] + fit[1] * ac + fit[2] * bc + fit[3] * ac * ac + fit[4] * ac * bc +
                  fit[5] * bc * bc;
    }
    // Negative above the fracture surface, while platform is negative from butt behind the origin
    // onwards. Taking the larger intersects the two half spaces.
    double fracture = surface - depth - c;
    double platform = -(a + butt);
    return std::max(fracture, platform);
}

Knapping::Knapping(const KnappingOptions& options, Random& random)
    : options_(options), random_(random), nodule_(Nodule::make(random)) {
    if (options_.removals < 0 || options_.resolution < 16)
        throw std::invalid_argument("Knapping: bad options");
    // Room for the knobs and waves, and a few voxels of outside all round.
    DVec3 half = nodule_.radii + DVec3(0.1);
    // The spacing is fixed before the rim of three voxels is added: radii.x 0.5 and resolution 200
    // give 1.2 / 200 = 0.006.
    grid_.voxel = 2 * half.x / options_.resolution;
    half += DVec3(3 * grid_.voxel);
    grid_.origin = -half;
    grid_.size = glm::ivec3(glm::ceil(2.0 * half / grid_.voxel)) + 1;
    nodule_field_.resize(grid_.count());
    // A positive start means nothing is removed yet; commit() only ever lowers it.
    removed_.assign(grid_.count(), 1.0f);
    labels_.assign(grid_.count(), Unassigned);
    for (int k = 0; k < grid_.size.z; ++k)
        for (int j = 0; j < grid_.size.y; ++j)
            for (int i = 0; i < grid_.size.x; ++i) {
                std::size_t v = grid_.index(i, j, k);
                nodule_field_[v] = static_cast<float>(nodule_.field(grid_.point(i, j, k)));
                // Voxels outside the nodule get their final label here. The others stay Unassigned
                // until a removal claims them or run() gives them to the core.
                if (nodule_field_[v] >= 0)
                    labels_[v] = -1;
            }

    int n = options_.removals;
    auto add = [&](Phase p, int count) {
        for (int i = 0; i < count; ++i)
            plan_.push_back({p, i, count});
    };
    if (n > 0) {
        // For 102 removals this gives 1 opening, 35 decortication, 16 shaping, 1 crest, 33 blades,
        // 1 tablet and 15 bladelets. Bladelets take what rounding leaves over.
        int decortication = static_cast<int>(std::lround(0.343 * n));
        int shaping = static_cast<int>(std::lround(0.157 * n));
        int crest = n >= 5 ? 1 : 0;
        int rest = std::max(0, n - 1 - decortication - shaping - crest);
        int tablet = rest >= 3 ? 1 : 0;
        int blades = static_cast<int>(std::lround(0.68 * (rest - tablet)));
        add(Phase::Opening, 1);
        add(Phase::Decortication, decortication);
        add(Phase::Shaping, shaping);
        add(Phase::Crest, crest);
        add(Phase::Blade, blades);
        add(Phase::Tablet, tablet);
        add(Phase::Bladelet, rest - tablet - blades);
        // propose() indexes the plan by removal number, so it must hold exactly n entries.
        plan_.resize(static_cast<std::size_t>(n), {Phase::Bladelet, 0, 1});
    }
    // Lengths follow the cube root because volume per piece goes as 1/n: 102 removals give 1, 400
    // give about 0.63, and 52 or fewer reach the cap of 1.25.
    scale_ = std::clamp(std::cbrt(102.0 / std::max(n, 1)), 0.45, 1.25);
}

double Knapping::material(const DVec3& p) const {
    DVec3 g = (p - grid_.origin) / grid_.voxel;
    glm::ivec3 i0 = glm::ivec3(glm::floor(g));
    // A cell that is not wholly on the grid counts as outside, which also keeps the eight reads
    // below in range.
    if (i0.x < 0 || i0.y < 0 || i0.z < 0 || i0.x + 1 >= grid_.size.x || i0.y + 1 >= grid_.size.y ||
        i0.z + 1 >= grid_.size.z)
        return 1.0;
    DVec3 t = g - DVec3(i0);
    double v = 0;
    for (int c = 0; c < 8; ++c) {
        int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
        std::size_t idx = grid_.index(i0.x + dx, i0.y + dy, i0.z + dz);
        // Nodule minus removals: the larger of the two fields is negative only where both say
        // there is stone. Reading removed_ rather than the flakes' own fields means that slivers
        // left on the core still count.
        double s = std::max(nodule_field_[idx], -removed_[idx]);
        double w = (dx ? t.x : 1 - t.x) * (dy ? t.y : 1 - t.y) * (dz ? t.z : 1 - t.z);
        v += w * s;
    }
    return v;
}

bool Knapping::surfacePoint(const DVec3& from, const DVec3& direction, DVec3& point,
                            DVec3& normal) const {
    double step = grid_.voxel * 0.7;
    double prev = 0;
    // Steps shorter than a voxel look for the first change to inside; a start that is already
    // inside returns the start itself. The ray gives up after 3 units, which assumes a unit
    // direction.
    for (double t = 0; t < 3.0; t += step) {
        if (material(from + direction * t) < 0) {
            // lo stays outside and hi inside, so the returned point lies just within the material.
            // Fourteen halvings shrink the bracket to 0.7 / 16384 of a voxel.
            double lo = prev, hi = t;
            for (int i = 0; i < 14; ++i) {
                double mid = 0.5 * (lo + hi);
                (material(from + direction * mid) < 0 ? hi : lo) = mid;
            }
            point = from + direction * hi;
            double h = grid_.voxel;
            // The field grows outwards, so its gradient is the outward normal.
            DVec3 g(material(point + DVec3(h, 0, 0)) - material(point - DVec3(h, 0, 0)),
                    material(point + DVec3(0, h, 0)) - material(point - DVec3(0, h, 0)),
                    material(point + DVec3(0, 0, h)) - material(point - DVec3(0, 0, h)));
            if (glm::length(g) < 1e-9)
                return false;
            normal = glm::normalize(g);
            return true;
        }
        prev = t;
    }
    return false;
}

double Knapping::platformX() const {
    DVec3 p, n;
    if (surfacePoint(DVec3(1.5, 0, 0), DVec3(-1, 0, 0), p, n))
        return p.x;
    // The axis ray met no stone, so a height near the nodule's end stands in.
    return nodule_.radii.x * 0.8;
}

double Knapping::removedAt(const DVec3& p, int before, int* which) const {
    // With no field below 1 at p, the result is 1 and which is -1. The analytic fields are used
    // here, so slivers listed in keep count as removed.
    double m = 1.0;
    int w = -1;
    for (int j = 0; j < before; ++j) {
        double h = flakes_[static_cast<std::size_t>(j)].field(p);
        if (h < m) {
            m = h;
            w = j;
        }
    }
    if (which)
        *which = w;
    return m;
}

VoxelBox Knapping::boxOf(const DVec3& lo, const DVec3& hi) const {
    VoxelBox b;
    // Padded by a voxel and clamped to the grid. A box wholly off the grid comes out with lo above
    // hi, which accept() tests and which makes the loops in commit() run zero times.
    b.lo = glm::max(glm::ivec3(glm::floor((lo - grid_.origin) / grid_.voxel)) - 1, glm::ivec3(0));
    b.hi = glm::min(glm::ivec3(glm::ceil((hi - grid_.origin) / grid_.voxel)) + 1, grid_.size - 1);
    return b;
}

bool Knapping::strike(Flake& f) {
    // along must already be perpendicular to out.
    f.lateral = glm::normalize(glm::cross(f.out, f.along));
    if (!f.flat) {
        std::vector<DVec3> samples;
        for (int i = 0; i <= 12; ++i)
            for (int j = 0; j <= 8; ++j) {
                double a = f.length * i / 12.0, b = f.width * (j / 8.0 - 0.5);
                // Each of the 117 rays starts 0.3 above the face and looks back down at it. Hits
                // deeper than 0.35 are dropped as too far below the origin to belong to the face.
                DVec3 start = f.origin + f.along * a + f.lateral * b + f.out * 0.3;
                DVec3 hit, n;
                if (!surfacePoint(start, -f.out, hit, n))
                    continue;
                double c = glm::dot(hit - f.origin, f.out);
                if (c < -0.35)
                    continue;
                samples.push_back({a, b, c});
            }
        if (samples.size() < 24 || !fitQuadric(samples, f.fit))
            return false;
        auto fitAt = [&](const DVec3& q) {
            return f.fit[0] + f.fit[1] * q.x + f.fit[2] * q.y + f.fit[3] * q.x * q.x +
                   f.fit[4] * q.x * q.y + f.fit[5] * q.y * q.y;
        };
        // Towards the face's hollows rather than its ridges: refit to the lower samples.
        for (int pass = 0; pass < 2; ++pass) {
            // Each pass filters the full sample set again, so a point dropped by the first fit can
            // return under the second.
            std::vector<DVec3> lower;
            for (const DVec3& q : samples)
                if (q.z < fitAt(q) + 0.25 * f.thickness)
                    lower.push_back(q);
            if (lower.size() < 24 || !fitQuadric(lower, f.fit))
                return false;
        }
        // The fracture runs under the hollows that are left, so that the flake holds together.
        double dip = 0;
        for (const DVec3& q : samples)
            dip = std::max(dip, fitAt(q) - q.z);
        // fit[0] is the constant term, so lowering it shifts the whole surface. The cap limits
        // this to 0.024 for a thickness of 0.03, and accept() allows for the dip in its expected
        // volume.
        f.dip = std::min(dip, 0.8 * f.thickness);
        f.fit[0] -= f.dip;
    }
    // The range of the face over a coarse 5 by 5 grid sets how far the box must reach along out.
    double lowest = 1e9, highest = -1e9;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            double a = f.length * i / 4.0, b = f.width * (j / 4.0 - 0.5);
            double s = f.flat ? 0
                              : f.fit[0] + f.fit[1] * a + f.fit[2] * b + f.fit[3] * a * a +
                                    f.fit[4] * a * b + f.fit[5] * b * b;
            lowest = std::min(lowest, s);
            highest = std::max(highest, s);
        }
    double margin = 3 * grid_.voxel;
    double aLo = -f.butt - margin, aHi = f.length * 1.2 + margin;
    double bHi = 0.6 * f.width + margin;
    double cLo = lowest - f.thickness - f.bulb - f.undulation - margin, cHi = highest + 0.12;
    f.lo = DVec3(1e9);
    f.hi = DVec3(-1e9);
    // The bits of corner choose an end on each flake axis; the extremes of the eight points make a
    // box aligned with the grid.
    for (int corner = 0; corner < 8; ++corner) {
        DVec3 p = f.origin + f.along * ((corner & 1) ? aHi : aLo) +
                  f.lateral * ((corner & 2) ? bHi : -bHi) + f.out * ((corner & 4) ? cHi : cLo);
        f.lo = glm::min(f.lo, p);
        f.hi = glm::max(f.hi, p);
    }
    return true;
}

bool Knapping::accept(Flake& f) {
    VoxelBox box = boxOf(f.lo, f.hi);
    if (box.empty())
        return false;
    glm::ivec3 dims = box.hi - box.lo + 1;
    std::vector<std::uint8_t> mark(static_cast<std::size_t>(dims.x) * dims.y * dims.z, 0);
    auto local = [&](int i, int j, int k) {
        return static_cast<std::size_t>(i - box.lo.x) +
               static_cast<std::size_t>(dims.x) *
                   (static_cast<std::size_t>(j - box.lo.y) +
                    static_cast<std::size_t>(dims.y) * static_cast<std::size_t>(k - box.lo.z));
    };
    std::size_t count = 0;
    for (int k = box.lo.z; k <= box.hi.z; ++k)
        for (int j = box.lo.y; j <= box.hi.y; ++j)
            for (int i = box.lo.x; i <= box.hi.x; ++i) {
                std::size_t v = grid_.index(i, j, k);
                // Counts only stone that is still there, the same test commit() makes before it
                // labels a voxel.
                if (nodule_field_[v] >= 0 || removed_[v] <= 0)
                    continue;
                if (f.field(grid_.point(i, j, k)) >= 0)
                    continue;
                // Material at the box's edge would be cut flat by the box.
                if (i == box.lo.x || j == box.lo.y || k == box.lo.z || i == box.hi.x ||
                    j == box.hi.y || k == box.hi.z)
                    return false;
                mark[local(i, j, k)] = 1;
                ++count;
            }
    double voxelVolume = grid_.voxel * grid_.voxel * grid_.voxel;
    // For length 0.2, width 0.15, thickness 0.03, bulb 0.01, butt 0.02 and no dip, thick is 0.033
    // and the expected volume about 0.0005; a first attempt may then take from a fifth to six
    // times that.
    double thick = std::max(f.thickness, 2 * grid_.voxel) + 0.3 * f.bulb + 1.5 * f.dip;
    double expected = 0.4 * f.length * f.width * thick + f.width * thick * std::min(f.butt, 0.03);
    double volume = static_cast<double>(count) * voxelVolume;
    // The bounds widen as attempts fail, so that a hard spot still gets its flake.
    double slack = 1 + attempt_ / 30;
    if (count < 40 || volume < 0.2 / slack * expected ||
        volume > (f.flat ? 15 : 6) * slack * slack * expected) {
        return false;
    }
    // One piece, not several: label the set's connected parts; slivers left standing where the
    // fracture grazed an old ridge stay with the core, the rest must be one part.
    std::vector<std::vector<std::size_t>> parts;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < mark.size(); ++start) {
        if (mark[start] != 1)
            continue;
        parts.emplace_back();
        stack.push_back(start);
        mark[start] = 2;
        while (!stack.empty()) {
            std::size_t v = stack.back();
            stack.pop_back();
            parts.back().push_back(v);
            int i = static_cast<int>(v % static_cast<std::size_t>(dims.x));
            int j = static_cast<int>((v / static_cast<std::size_t>(dims.x)) %
                                     static_cast<std::size_t>(dims.y));
            int k = static_cast<int>(v / (static_cast<std::size_t>(dims.x) * dims.y));
            // Only voxels sharing a face connect; contact at an edge or corner leaves separate
            // parts.
            const int steps[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                     {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
            for (const auto& s : steps) {
                int a = i + s[0], b = j + s[1], c = k + s[2];
                if (a < 0 || b < 0 || c < 0 || a >= dims.x || b >= dims.y || c >= dims.z)
                    continue;
                std::size_t w =
                    static_cast<std::size_t>(a) +
                    static_cast<std::size_t>(dims.x) *
                        (static_cast<std::size_t>(b) +
                         static_cast<std::size_t>(dims.y) * static_cast<std::size_t>(c));
                if (mark[w] == 1) {
                    // Marked when pushed rather than when popped, so no voxel enters the stack
                    // twice.
                    mark[w] = 2;
                    stack.push_back(w);
                }
            }
        }
    }
    std::size_t largest = 0;
    for (std::size_t p = 1; p < parts.size(); ++p)
        if (parts[p].size() > parts[largest].size())
            largest = p;
    // The largest part must hold 95%, 80% or 55% of the voxels as slack goes from 1 to 3.
    if (parts.empty() ||
        parts[largest].size() < (1.0 - 0.05 * slack * slack) * static_cast<double>(count))
        return false;
    f.keep.clear();
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (p == largest)
            continue;
        for (std::size_t v : parts[p]) {
            int i = static_cast<int>(v % static_cast<std::size_t>(dims.x)) + box.lo.x;
            int j = static_cast<int>((v / static_cast<std::size_t>(dims.x)) %
                                     static_cast<std::size_t>(dims.y)) +
                    box.lo.y;
            int k = static_cast<int>(v / (static_cast<std::size_t>(dims.x) * dims.y)) + box.lo.z;
            f.keep.push_back(grid_.index(i, j, k));
        }
    }
    // commit() looks voxels up with a binary search, which needs this order.
    std::sort(f.keep.begin(), f.keep.end());
    return true;
}

bool Knapping::propose(int k, int attempt, Flake& f) {
    const Plan& plan = plan_[static_cast<std::size_t>(k)];
    // Every 15 failures shrink the drawn sizes by 15%, down to about 0.44 of scale_ in the last
    // attempts.
    double s = scale_ * std::pow(0.85, attempt / 15);
    Random& r = random_;
    f = Flake{};
    f.phase = plan.phase;
    DVec3 p, n;
    auto frac = [&](double lo, double hi) { return s * r.range(lo, hi); };
    switch (plan.phase) {
    case Phase::Opening: {
        if (!surfacePoint(DVec3(1.5, r.range(-0.02, 0.02), r.range(-0.02, 0.02)), DVec3(-1, 0, 0),
                          p, n))
            return false;
        f.out = n;
        f.along = tangentOf(n, DVec3(0, -1, 0));
        f.flat = true;
        f.length = 0.44;
        f.width = 0.6;
        f.thickness = 0.075 * s;
        f.bulb = 0.018;
        f.butt = 0.25;
        f.spread = 0.8;
        // Starting behind the hit point lets the flat cut cross the whole end: with the butt it
        // reaches from 0.45 before that point to 0.24 past it.
        f.origin = p - f.along * 0.2;
        f.undulation = 0.004;
        f.wavelength = 0.06;
        break;
    }
    case Phase::Decortication: {
        DVec3 d = randomDirection(r);
        // Directions near the +x end are left out, since the platform is there.
        if (d.x > 0.75)
            return false;
        if (!surfacePoint(d * 1.5, -d, p, n))
            return false;
        // The surface at p belongs to whichever field is larger, so -m above R means an earlier
        // removal exposed it. After 30 attempts such a spot is accepted too.
        double R = nodule_.field(p);
        int which = -1;
        double m = removedAt(p, k, &which);
        if (-m > R + 1e-3 && attempt < 30) // prefer striking on cortex
            return false;
        f.out = n;
        f.along = tangentOf(n, randomDirection(r));
        f.origin = p;
        f.length = frac(0.17, 0.29);
        f.width = frac(0.12, 0.2);
        f.thickness = frac(0.03, 0.045);
        f.bulb = 0.35 * f.thickness;
        f.butt = 0.5 * f.thickness;
        f.spread = 0.5;
        f.termination = r.uniform() < 0.15 ? Termination::Hinge : Termination::Feather;
        f.undulation = 0.06 * f.thickness;
        f.wavelength = r.range(0.03, 0.05);
        break;
    }
    case Phase::Shaping: {
        // Odd and even indices alternate between the two sides. Indices 0 to 3 go to -z, 4 and 5
        // to +z, and the pattern repeats every six.
        double side = plan.index % 2 ? 1 : -1;
        double face = (plan.index / 2) % 3 == 2 ? 1 : -1; // mostly the front
        DVec3 d = glm::normalize(DVec3(r.range(-0.45, 0.35), side * 0.75, face * 0.66));
        if (!surfacePoint(d * 1.5, -d, p, n))
            return false;
        f.out = n;
        f.along = tangentOf(n, DVec3(r.range(-0.2, 0.2), -side, face * 0.3));
        f.origin = p;
        f.length = frac(0.15, 0.24);
        f.width = frac(0.09, 0.14);
        f.thickness = frac(0.025, 0.035);
        f.bulb = 0.4 * f.thickness;
        f.butt = 0.5 * f.thickness;
        f.spread = 0.55;
        f.termination = r.uniform() < 0.2 ? Termination::Hinge : Termination::Feather;
        f.undulation = 0.06 * f.thickness;
        f.wavelength = r.range(0.025, 0.04);
        break;
    }
    case Phase::Crest:
    case Phase::Blade:
    case Phase::Bladelet: {
        double theta;
        if (plan.phase == Phase::Crest)
            theta = r.range(-0.05, 0.05);
        else {
            double span = plan.phase == Phase::Blade ? 1.35 : 1.1;
            // The sweep across the face is made twice. With four blades the angles before the
            // jitter are -0.675, 0.675, -0.675 and 0.675.
            double t = (plan.index + 0.5) / plan.count;
            // Successive blades follow the ridges left by the ones before, across the face.
            theta = span * (2 * std::fmod(t * 2.0, 1.0) - 1) + r.range(-0.12, 0.12);
        }
        DVec3 radial(0, std::sin(theta), -std::cos(theta));
        double x = platformX() - s * 0.022;
        if (!surfacePoint(DVec3(x, 0, 0) + radial * 1.2, -radial, p, n))
            return false;
        f.out = n;
        f.along = tangentOf(n, DVec3(-1, 0, 0));
        f.origin = p;
        if (plan.phase == Phase::Bladelet) {
            f.length = frac(0.24, 0.4);
            f.width = frac(0.036, 0.055);
            f.thickness = frac(0.014, 0.02);
        } else {
            f.length = frac(0.42, 0.62);
            f.width = frac(0.05, 0.08);
            f.thickness = frac(0.018, 0.028);
        }
        if (plan.phase == Phase::Crest) {
            f.width = 0.085 * s;
            f.thickness = 0.034 * s;
        }
        f.bulb = 0.5 * f.thickness;
        // Larger than the 0.022 * s by which the blow sits below the platform, so the region
        // carries on up through it.
        f.butt = 0.06;
        f.spread = 0.8;
        // The middle bladelet always ends in a hinge; the short circuit below then skips its draw.
        bool hinge = plan.phase == Phase::Bladelet && plan.index == plan.count / 2;
        f.termination = hinge || r.uniform() < 0.08 ? Termination::Hinge : Termination::Feather;
        f.undulation = 0.08 * f.thickness;
        f.wavelength = r.range(0.03, 0.045);
        break;
    }
    case Phase::Tablet: {
        // A slice off the top renews the platform: level it at the platform's highest point.
        std::vector<double> heights;
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                if (surfacePoint(DVec3(1.5, 0.05 * i, 0.05 * j), DVec3(-1, 0, 0), p, n))
                    heights.push_back(p.x);
        if (heights.size() < 10)
            return false;
        std::sort(heights.begin(), heights.end());
        // The median hit sets the level, so a few stray heights do not shift it.
        double top = heights[heights.size() / 2];
        f.out = DVec3(1, 0, 0);
        f.along = DVec3(0, 0, -1);
        f.flat = true;
        f.length = 0.5;
        f.width = 0.6;
        f.thickness = 0.045 * s;
        f.bulb = 0.012;
        f.butt = 0.25;
        f.spread = 0.85;
        f.origin = DVec3(top, r.range(-0.02, 0.02), 0.22);
        f.undulation = 0.003;
        f.wavelength = 0.05;
        break;
    }
    case Phase::Core:
        return false;
    }
    return strike(f);
}

void Knapping::strikeNext(int k) {
    for (int attempt = 0; attempt < 90; ++attempt) {
        Flake f;
        // accept() reads this for its tolerances, so it is set before the call.
        attempt_ = attempt;
        bool proposed = propose(k, attempt, f);
        bool ok = proposed && accept(f);
        if (ok) {
            // Appending in order makes flakes_[k] removal k, which commit() and the labels rely
            // on.
            flakes_.push_back(f);
            return;
        }
    }
    throw std::runtime_error("no flake could be struck at removal " + std::to_string(k + 1) +
                             "; try another seed");
}

void Knapping::commit(int k) {
    const Flake& f = flakes_[static_cast<std::size_t>(k)];
    VoxelBox box = boxOf(f.lo, f.hi);
    for (int z = box.lo.z; z <= box.hi.z; ++z)
        for (int y = box.lo.y; y <= box.hi.y; ++y)
            for (int x = box.lo.x; x <= box.hi.x; ++x) {
                std::size_t v = grid_.index(x, y, z);
                if (std::binary_search(f.keep.begin(), f.keep.end(), v))
                    continue;
                float h = static_cast<float>(std::max(-1.0, f.field(grid_.point(x, y, z))));
                // The first removal to reach a voxel keeps it. This must come before removed_ is
                // lowered, or the test would see the new cut as an old one.
                if (h < 0 && labels_[v] == Unassigned && removed_[v] > 0)
                    labels_[v] = static_cast<std::int16_t>(k);
                removed_[v] = std::min(removed_[v], h);
            }
}

DVec3 Knapping::normalAt(int surface, const DVec3& p) const {
    auto f = [&](const DVec3& q) {
        return surface < 0 ? nodule_.field(q) : flakes_[static_cast<std::size_t>(surface)].field(q);
    };
    // A finer step than in surfacePoint() is possible because these fields are analytic, not
    // interpolated from the grid.
    double e = grid_.voxel * 0.15;
    DVec3 g(f(p + DVec3(e, 0, 0)) - f(p - DVec3(e, 0, 0)),
            f(p + DVec3(0, e, 0)) - f(p - DVec3(0, e, 0)),
            f(p + DVec3(0, 0, e)) - f(p - DVec3(0, 0, e)));
    double l = glm::length(g);
    return l > 1e-12 ? g / l : DVec3(0, 1, 0);
}

double Knapping::noduleVolume() const {
    // nodule_field_ does not change after construction, so the volume is the same before and after
    // run().
    std::size_t inside = 0;
    for (float v : nodule_field_)
        inside += v < 0 ? 1 : 0;
    return static_cast<double>(inside) * grid_.voxel * grid_.voxel * grid_.voxel;
}

} // namespace refit::specimen
