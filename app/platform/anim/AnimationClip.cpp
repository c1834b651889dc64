/*
 * Turns playback time into field values. The path is clipTime, then sample, then toValue:
 * normalised time becomes seconds, seconds become plain numbers, and the numbers become the value
 * for a field. The numbers stay floats until the last step, so a caller can blend two samples
 * before converting them.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace refit {

std::vector<float> AnimationCurve::sample(float time) const {
    if (keys.empty())
        return {};
    // Written so that a time that is not a number lands on the first key.
    if (!(time > keys.front().time))
        return keys.front().values;
    if (time >= keys.back().time)
        return keys.back().values;
    // Finds the first key later than time, so a time exactly on a key starts that key's span: keys
    // at 0, 1 and 2 with time 1 give the pair 1 and 2.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& k) { return t < k.time; });
    // Keys out of order cannot send the search past either end.
    if (next == keys.end())
        return keys.back().values;
    if (next == keys.begin())
        return keys.front().values;
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    if (stepped)
        return a.values;
    float span = b.time - a.time;
    // Keys at 1 s and 3 s with values 10 and 20 give t = 0.25 at 1.5 s, hence 12.5.
    float t = span > 0 ? (time - a.time) / span : 1.0f;
    std::vector<float> out(a.values.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = a.values[i] + (b.values[i] - a.values[i]) * t;
    return out;
}

Value AnimationCurve::toValue(const std::vector<float>& numbers) const {
    // The 0.5 threshold also settles a blended bool; no numbers at all read as false.
    if (stepped)
        return Value(!numbers.empty() && numbers[0] >= 0.5f);
    if (numbers.size() == 1)
        return Value(numbers[0]);
    ValueList list;
    list.reserve(numbers.size());
    for (float f : numbers)
        list.emplace_back(f);
    return Value(std::move(list));
}

float AnimationClip::clipTime(float normalizedTime) const {
    if (!(length > 0) || !std::isfinite(normalizedTime))
        return 0;
    if (loop) {
        // floor wraps negative times forward as well: -0.25 becomes 0.75, and 2.0 starts again at
        // 0.
        float frac = normalizedTime - std::floor(normalizedTime);
        return frac * length;
    }
    return std::clamp(normalizedTime, 0.0f, 1.0f) * length;
}

} // namespace refit
