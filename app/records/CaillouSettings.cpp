#include "records/CaillouSettings.h"

#include "platform/scene/SceneObject.h"

#include <cmath>

namespace refit {

void CaillouSettings::bind(TypeBuilder<CaillouSettings>& t) {
    t.field("Name", &CaillouSettings::Name)
        .field("labelText", &CaillouSettings::labelText)
        .field("detailText", &CaillouSettings::detailText)
        .field("localhitArrowPosition", &CaillouSettings::localhitArrowPosition)
        .field("localhitArrowRotation", &CaillouSettings::rotationValue,
               &CaillouSettings::setRotationValue)
        .field("videoStartTime", &CaillouSettings::videoStartTime)
        .field("videoEndTime", &CaillouSettings::videoEndTime)
        .field("videoIndex", &CaillouSettings::videoIndex)
        .field("isImportant", &CaillouSettings::isImportant)
        .op("SetHit", &CaillouSettings::SetHit);
}

void CaillouSettings::SetHit(Ref<SceneObject> trans) {
    SceneObject& t = *trans;
    localhitArrowPosition = t.position();
    localhitArrowRotation = t.rotation();
}

Value CaillouSettings::rotationValue() const {
    return ValueTraits<Quat>::toValue(localhitArrowRotation);
}

void CaillouSettings::setRotationValue(Value value) {
    // The general conversion normalises, which would turn the unauthored all-zero rotation into
    // the identity, and would move an already unit rotation by a last-place step at every save
    // and load, so that the tools would rewrite records that did not change.
    if (auto* list = value.get<ValueList>(); list && list->size() == 4) {
        float xyzw[4];
        bool numbers = true;
        for (std::size_t i = 0; i < 4; ++i) {
            numbers = numbers && (*list)[i].isNumber();
            xyzw[i] = numbers ? (*list)[i].asFloat() : 0.0f;
        }
        if (numbers) {
            Quat q(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
            float length = glm::length(q);
            if (length == 0.0f || std::fabs(length - 1.0f) < 1e-5f) {
                localhitArrowRotation = q;
                return;
            }
        }
    }
    localhitArrowRotation = ValueTraits<Quat>::fromValue(value, nullptr);
}

} // namespace refit
