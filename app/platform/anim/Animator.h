#pragma once
// The animator: named bool, trigger and float parameters that scene components set, a current
// state per layer, and a playback speed. Controllers with states, clips and transitions build on
// this (they read the parameters and consume triggers).

#include "platform/scene/Component.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

class Animator : public Component {
    REFIT_TYPE(Animator, Component)

public:
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // A trigger stays set until a transition consumes it or ResetTrigger clears it.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetTrigger(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    // Plays a state from a normalised time (0 = start) on a layer.
    virtual void Play(const std::string& state, int layer = 0, float normalizedTime = 0);
    const std::string& currentState(int layer = 0) const;
    float normalizedTime(int layer = 0) const;

    float speed = 1;

    const std::map<std::string, bool, std::less<>>& bools() const { return bools_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::vector<std::string>& triggers() const { return triggers_; }

protected:
    struct LayerState {
        std::string state;
        float normalizedTime = 0;
    };
    // Takes a set trigger; false when it was not set.
    bool consumeTrigger(std::string_view name);
    std::vector<LayerState> layers_;

private:
    void playDefault(const std::string& state) { Play(state, 0, 0); }
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, float, std::less<>> floats_;
    std::vector<std::string> triggers_;
};

} // namespace refit
