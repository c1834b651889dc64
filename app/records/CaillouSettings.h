#pragma once
// The settings record of one piece of the specimen: what the visitor reads about it, where the
// hit marker sits on it, and which clip covers it from which second. Records are assets shared
// by reference: everything that refers to the same file sees the same instance.

#include "platform/scene/SettingsAsset.h"
#include "platform/math/Types.h"
#include "platform/scene/Ref.h"

#include <string>

namespace refit {

class SceneObject;

class CaillouSettings : public SettingsAsset {
    REFIT_TYPE(CaillouSettings, SettingsAsset)

public:
    // Text Information
    std::string Name;
    std::string labelText;
    std::string detailText;
    // Hit Arrow
    Vec3 localhitArrowPosition{0, 0, 0};
    // All four components 0 until authored (not a valid rotation; applied unchanged).
    Quat localhitArrowRotation{0, 0, 0, 0};
    // Video
    float videoStartTime = 0;
    float videoEndTime = 1;
    int videoIndex = 0;
    bool isImportant = false;

    // Copies the world position and rotation of trans into the marker fields. Throws
    // NullReference (the record unchanged) when trans is empty.
    void SetHit(Ref<SceneObject> trans);

private:
    // The rotation as scene data: [x, y, z, w] (or Euler degrees); [0, 0, 0, 0] stays all zero.
    Value rotationValue() const;
    void setRotationValue(Value value);
};

} // namespace refit
