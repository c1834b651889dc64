#pragma once
// Gives the heap memory a scene switch freed back to the system. A switch parses the new scene,
// builds the AR camera's view for its cards, uploads pictures and compiles shaders, and frees
// most of that again within its first frames; the C library keeps those pages resident (about
// 20 MB at each switch of the shipped visit), as holes the frames after do not fill. One trim two
// frames after each load (the first frame uploads and drops the CPU copies, the second settles
// the AR camera's view) returns them, for one walk over the free lists (2-5 ms).

#include "platform/scene/Connection.h"
#include "platform/scene/World.h"

#include <cstdint>
#include <functional>

namespace refit {

class HeapTrim : public WorldSystem {
public:
    explicit HeapTrim(World& world);
    // Trims from now on: after the scene already there and after every load.
    static HeapTrim& install(World& world);
    // What a trim does (the C library's by default; tests count).
    void setTrim(std::function<void()> trim) { trim_ = std::move(trim); }
    int trims() const { return trims_; }

    void endOfFrame() override;

    // Frames after a load, the load's own included, before the trim.
    static constexpr std::int64_t FramesAfterLoad = 2;

private:
    World& world_;
    Connection loads_;
    std::int64_t due_ = -1; // the frame count at whose end to trim; -1: none due
    int trims_ = 0;
    std::function<void()> trim_;
};

} // namespace refit
