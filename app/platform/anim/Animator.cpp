#include "platform/anim/Animator.h"

#include <algorithm>

namespace refit {

void Animator::bind(TypeBuilder<Animator>& t) {
    t.field("speed", &Animator::speed)
        .op("SetBool", &Animator::SetBool)
        .op("GetBool", &Animator::GetBool)
        .op("SetTrigger", &Animator::SetTrigger)
        .op("ResetTrigger", &Animator::ResetTrigger)
        .op("SetFloat", &Animator::SetFloat)
        .op("GetFloat", &Animator::GetFloat)
        .op("Play", &Animator::playDefault);
}

void Animator::SetBool(const std::string& name, bool value) { bools_[name] = value; }

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
    if (std::find(triggers_.begin(), triggers_.end(), name) == triggers_.end())
        triggers_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) { std::erase(triggers_, name); }

bool Animator::GetTrigger(const std::string& name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

bool Animator::consumeTrigger(std::string_view name) {
    auto it = std::find(triggers_.begin(), triggers_.end(), name);
    if (it == triggers_.end())
        return false;
    triggers_.erase(it);
    return true;
}

void Animator::SetFloat(const std::string& name, float value) { floats_[name] = value; }

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    if (layer < 0)
        return;
    if (layers_.size() <= static_cast<std::size_t>(layer))
        layers_.resize(static_cast<std::size_t>(layer) + 1);
    layers_[static_cast<std::size_t>(layer)] = {state, normalizedTime};
}

const std::string& Animator::currentState(int layer) const {
    static const std::string none;
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size())
        return none;
    return layers_[static_cast<std::size_t>(layer)].state;
}

float Animator::normalizedTime(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size())
        return 0;
    return layers_[static_cast<std::size_t>(layer)].normalizedTime;
}

} // namespace refit
