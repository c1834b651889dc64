#pragma once
// Where camera pictures come from: a device, a recorded file or the synthetic view of the
// targets. The tracker and the camera background read every source the same way.

#include "platform/ar/cv/CameraFrame.h"
#include "platform/ar/cv/CameraIntrinsics.h"

#include <memory>
#include <string>

namespace refit::ar {

class CameraSource {
public:
    virtual ~CameraSource() = default;
    // What the log calls the source ("/dev/video0", "visit.mp4", "synthetic view").
    virtual std::string description() const = 0;
    virtual bool isOpen() const = 0;
    // The next picture for the frame at time seconds; false when none came (the device stopped,
    // the file is over). A source that failed stays failed until reopen().
    virtual bool read(double time, CameraFrame& frame) = 0;
    // Tries to open again after a failure; false when that failed too.
    virtual bool reopen() { return false; }
    virtual const CameraIntrinsics& intrinsics() const = 0;
    // Intrinsics from a calibration (replaces the default for the resolution).
    virtual void setIntrinsics(const CameraIntrinsics& intrinsics) = 0;
    // Frames of a synthetic source come with the pose they were drawn from.
    virtual bool isSynthetic() const { return false; }
};

} // namespace refit::ar
