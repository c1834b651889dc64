/*
 * Turns a JSON document into a checked AnimatorController, and finds states and parameters by
 * name. parse reads the text and hands the tree to fromJson, which stores the parameters before it
 * reads the layers, because conditions are checked against them; inside a layer the states come
 * before the default state and the transitions that name them. The helpers receive the JSON path
 * of the value they read, and a failed check leaves through fail with that path. fromJson turns
 * such a failure into an AssetError, so a caller gets a whole controller or an exception.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/scene/JsonChecks.h"

#include "platform/assets/AssetStore.h"
#include "platform/scene/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace refit {

using nlohmann::json;

// The result points into states, so it holds only until that vector changes; an unknown name gives
// null.
const AnimatorState* AnimatorLayer::findState(std::string_view stateName) const {
    for (auto& s : states)
        if (s.name == stateName)
            return &s;
    return nullptr;
}

// Also serves the loader, to refuse duplicate names and to resolve conditions. The pointer is into
// parameters and would dangle if that vector grew.
const AnimatorParameter* AnimatorController::findParameter(std::string_view name) const {
    for (auto& p : parameters)
        if (p.name == name)
            return &p;
    return nullptr;
}

namespace {

// Being noreturn, it lets callers use a value right after its check without an else branch.
[[noreturn]] void fail(const std::string& where, std::string what) {
    failAt(where, std::move(what));
}

std::string requireString(const json& j, const char* key, const std::string& where) {
    // The key is tested first because indexing a const json object with an absent key is
    // undefined.
    if (!j.contains(key) || !j[key].is_string())
        fail(where + "/" + key, "expected a string");
    return j[key].get<std::string>();
}

// An absent key and an empty string give the same result, which callers read as "not given"; an
// explicit null is an error.
std::string optionalString(const json& j, const char* key, const std::string& where) {
    if (!j.contains(key))
        return {};
    if (!j[key].is_string())
        fail(where + "/" + key, "expected a string");
    return j[key].get<std::string>();
}

float number(const json& j, const std::string& where) {
    if (!j.is_number())
        fail(where, "expected a number");
    float f = j.get<float>();
    // Tested after the conversion: 1e39 is a valid JSON number but exceeds the float range and
    // would become infinity.
    if (!std::isfinite(f))
        fail(where, "expected a finite number");
    return f;
}

// The fallback covers only an absent key; a null is present and fails as not being a number.
float optionalNumber(const json& j, const char* key, const std::string& where, float fallback) {
    return j.contains(key) ? number(j[key], where + "/" + key) : fallback;
}

bool optionalBool(const json& j, const char* key, const std::string& where, bool fallback) {
    if (!j.contains(key))
        return fallback;
    if (!j[key].is_boolean())
        fail(where + "/" + key, "expected a bool");
    return j[key].get<bool>();
}

// Builds one curve whose keys all hold the same count of floats and whose times never go
// backwards. The keys [0, true] and [0.5, false] become the values {1} and {0} with stepped set.
AnimationCurve curve(const json& j, const std::string& where) {
    if (!j.is_object())
        fail(where, "expected a curve {\"field\": ..., \"keys\": [...]}");
    onlyKeys(j, where, {"path", "component", "field", "keys"});
    AnimationCurve c;
    c.path = optionalString(j, "path", where);
    c.component = optionalString(j, "component", where);
    c.field = requireString(j, "field", where);
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
        fail(where + "/keys", "expected a list of keys [time, value]");
    const json& keys = j["keys"];
    // Both stay empty until the first key has been read, which then sets the shape for the rest.
    std::optional<std::size_t> width;
    std::optional<bool> boolean;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::string at = fmt::format("{}/keys/{}", where, i);
        const json& k = keys[i];
        if (!k.is_array() || k.size() != 2)
            fail(at, "expected a key [time, value]");
        AnimationKey key;
        key.time = number(k[0], at + "/0");
        const json& v = k[1];
        bool isBool = v.is_boolean();
        if (isBool) {
            key.values = {v.get<bool>() ? 1.0f : 0.0f};
        } else if (v.is_number()) {
            // A lone number becomes a list of one, so 2 and [2] have the same width and may be
            // mixed in a curve.
            key.values = {number(v, at + "/1")};
        } else if (v.is_array() && !v.empty() && v.size() <= 4) {
            for (std::size_t n = 0; n < v.size(); ++n)
                key.values.push_back(number(v[n], fmt::format("{}/1/{}", at, n)));
        } else {
            fail(at + "/1", "expected a number, a bool or a list of 1 to 4 numbers");
        }
        // Width alone can't tell a bool from a number, as both hold one float: [0, true] followed
        // by [1, 0.5] is refused by the kind test.
        if ((boolean && *boolean != isBool) || (width && *width != key.values.size()))
            fail(at + "/1", "expected the same kind of value as the curve's first key");
        boolean = isBool;
        // Has to be read before the move below, which takes the values out of key.
        width = key.values.size();
        // Equal times pass: 0, 1, 1 is accepted, while 0, 1, 0.5 fails at the third key.
        if (!c.keys.empty() && key.time < c.keys.back().time)
            fail(at + "/0", "expected key times in increasing order");
        c.keys.push_back(std::move(key));
    }
    // Holds a value here because an empty key list was refused above, so the loop ran at least
    // once.
    c.stepped = *boolean;
    return c;
}

// Reads one condition and checks that its mode suits the type of the parameter it names, which
// must already be in the controller.
AnimatorCondition condition(const json& j, const std::string& where,
                            const AnimatorController& controller) {
    if (!j.is_object())
        fail(where, "expected a condition {\"parameter\": ..., \"mode\": ...}");
    onlyKeys(j, where, {"parameter", "mode", "threshold"});
    AnimatorCondition c;
    c.parameter = requireString(j, "parameter", where);
    const AnimatorParameter* p = controller.findParameter(c.parameter);
    if (!p)
        fail(where + "/parameter", fmt::format("no parameter \"{}\"", c.parameter));
    // An omitted mode means "if", so a condition on a float parameter has to name its mode or it
    // fails the type check below.
    std::string mode = optionalString(j, "mode", where);
    if (mode.empty())
        mode = "if";
    if (mode == "if")
        c.mode = AnimatorConditionMode::If;
    else if (mode == "ifNot")
        c.mode = AnimatorConditionMode::IfNot;
    else if (mode == "greater")
        c.mode = AnimatorConditionMode::Greater;
    else if (mode == "less")
        c.mode = AnimatorConditionMode::Less;
    else
        fail(where + "/mode", "expected \"if\", \"ifNot\", \"greater\" or \"less\"");
    bool numeric =
        c.mode == AnimatorConditionMode::Greater || c.mode == AnimatorConditionMode::Less;
    // The two sides must agree: a float with "if" gives false against true, and a bool with
    // "greater" gives true against false; both fail.
    if (numeric != (p->type == AnimatorParameterType::Float))
        fail(where + "/mode", numeric ? "\"greater\" and \"less\" need a float parameter"
                                      : "\"if\" and \"ifNot\" need a bool or trigger parameter");
    // The numeric modes are already ruled out for a trigger, which leaves "ifNot" as the one to
    // refuse.
    if (p->type == AnimatorParameterType::Trigger && c.mode == AnimatorConditionMode::IfNot)
        fail(where + "/mode", "a trigger condition is \"if\"");
    c.threshold = optionalNumber(j, "threshold", where, 0);
    return c;
}

// Reads one state machine. The controller is needed only to resolve the parameters of the
// transitions' conditions.
AnimatorLayer layer(const json& j, const std::string& where, const AnimatorController& controller) {
    if (!j.is_object())
        fail(where, "expected a layer {\"states\": [...]}");
    onlyKeys(j, where, {"name", "defaultState", "states", "transitions"});
    AnimatorLayer l;
    l.name = optionalString(j, "name", where);
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
        fail(where + "/states", "expected a list of states");
    std::set<std::string> names;
    for (std::size_t i = 0; i < j["states"].size(); ++i) {
        std::string at = fmt::format("{}/states/{}", where, i);
        const json& s = j["states"][i];
        if (!s.is_object())
            fail(at, "expected a state {\"name\": ...}");
        onlyKeys(s, at, {"name", "speed", "length", "loop", "curves"});
        AnimatorState state;
        state.name = requireString(s, "name", at);
        // insert reports false for a name already seen; unique names keep findState unambiguous.
        if (!names.insert(state.name).second)
            fail(at + "/name", fmt::format("the state \"{}\" is named twice", state.name));
        // Zero and negative speeds are accepted; of the numbers in a state, only the length has a
        // lower bound.
        state.speed = optionalNumber(s, "speed", at, 1);
        state.clip.loop = optionalBool(s, "loop", at, false);
        // An omitted length is stored as 0, even when the curves have keys at later times.
        state.clip.length = optionalNumber(s, "length", at, 0);
        if (state.clip.length < 0)
            fail(at + "/length", "expected a length of 0 or more seconds");
        if (s.contains("curves")) {
            if (!s["curves"].is_array())
                fail(at + "/curves", "expected a list of curves");
            for (std::size_t c = 0; c < s["curves"].size(); ++c)
                state.clip.curves.push_back(
                    curve(s["curves"][c], fmt::format("{}/curves/{}", at, c)));
        }
        l.states.push_back(std::move(state));
    }
    l.defaultState = optionalString(j, "defaultState", where);
    // The list of states is not empty at this point, so front() is valid and the first state in
    // the file becomes the default.
    if (l.defaultState.empty())
        l.defaultState = l.states.front().name;
    else if (!l.findState(l.defaultState))
        fail(where + "/defaultState", fmt::format("no state \"{}\"", l.defaultState));
    if (j.contains("transitions")) {
        if (!j["transitions"].is_array())
            fail(where + "/transitions", "expected a list of transitions");
        for (std::size_t i = 0; i < j["transitions"].size(); ++i) {
            std::string at = fmt::format("{}/transitions/{}", where, i);
            const json& t = j["transitions"][i];
            if (!t.is_object())
                fail(at, "expected a transition {\"from\": ..., \"to\": ...}");
            onlyKeys(t, at,
                     {"from", "to", "duration", "offset", "exitTime", "canTransitionToSelf",
                      "conditions"});
            AnimatorTransition tr;
            tr.from = requireString(t, "from", at);
            // The star is stored as an empty name, the mark for "any state", and is tested before
            // the lookup because it need not match a state.
            if (tr.from == "*")
                tr.from.clear();
            else if (!l.findState(tr.from))
                fail(at + "/from", fmt::format("no state \"{}\"", tr.from));
            tr.to = requireString(t, "to", at);
            if (!l.findState(tr.to))
                fail(at + "/to", fmt::format("no state \"{}\"", tr.to));
            tr.duration = optionalNumber(t, "duration", at, 0);
            if (tr.duration < 0)
                fail(at + "/duration", "expected a duration of 0 or more seconds");
            tr.offset = optionalNumber(t, "offset", at, 0);
            // Unlike the other numbers, a null here counts as absent. The optional keeps "no exit
            // time" apart from an exit time of 0.
            if (t.contains("exitTime") && !t["exitTime"].is_null())
                tr.exitTime = number(t["exitTime"], at + "/exitTime");
            tr.canTransitionToSelf = optionalBool(t, "canTransitionToSelf", at, false);
            if (t.contains("conditions")) {
                if (!t["conditions"].is_array())
                    fail(at + "/conditions", "expected a list of conditions");
                for (std::size_t c = 0; c < t["conditions"].size(); ++c)
                    tr.conditions.push_back(condition(
                        t["conditions"][c], fmt::format("{}/conditions/{}", at, c), controller));
            }
            // Tests whether an exit time is present, not its value: exitTime 0 without conditions
            // passes, while an empty condition list without an exit time fails.
            if (tr.conditions.empty() && !tr.exitTime)
                fail(at, "a transition needs conditions or an exit time");
            l.transitions.push_back(std::move(tr));
        }
    }
    return l;
}

} // namespace

// The controller is filled in place and returned only when everything has passed; on a failure the
// exception releases it.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(const json& j,
                                                                 const std::string& label) {
    auto controller = std::make_shared<AnimatorController>();
    try {
        if (!j.is_object())
            fail("", "expected a controller {\"parameters\": [...], \"layers\": [...]}");
        onlyKeys(j, "", {"parameters", "layers", "$schema"});
        if (j.contains("parameters")) {
            if (!j["parameters"].is_array())
                fail("/parameters", "expected a list of parameters");
            for (std::size_t i = 0; i < j["parameters"].size(); ++i) {
                std::string at = fmt::format("/parameters/{}", i);
                const json& p = j["parameters"][i];
                if (!p.is_object())
                    fail(at, "expected a parameter {\"name\": ..., \"type\": ...}");
                onlyKeys(p, at, {"name", "type", "default"});
                AnimatorParameter param;
                param.name = requireString(p, "name", at);
                // Names are unique across types, so a bool and a trigger can't both be called
                // "open".
                if (controller->findParameter(param.name))
                    fail(at + "/name",
                         fmt::format("the parameter \"{}\" is named twice", param.name));
                std::string type = requireString(p, "type", at);
                if (type == "bool") {
                    param.type = AnimatorParameterType::Bool;
                    param.defaultBool = optionalBool(p, "default", at, false);
                } else if (type == "trigger") {
                    param.type = AnimatorParameterType::Trigger;
                    // Tests for the key itself, so even a null default is refused for a trigger.
                    if (p.contains("default"))
                        fail(at + "/default", "a trigger has no default");
                } else if (type == "float") {
                    param.type = AnimatorParameterType::Float;
                    param.defaultFloat = optionalNumber(p, "default", at, 0);
                } else {
                    fail(at + "/type", "expected \"bool\", \"trigger\" or \"float\"");
                }
                controller->parameters.push_back(std::move(param));
            }
        }
        if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
            fail("/layers", "expected a list of layers");
        // All parameters are stored by now, so the pointers that condition looks up stay valid
        // while the layers are added.
        for (std::size_t i = 0; i < j["layers"].size(); ++i)
            controller->layers.push_back(
                layer(j["layers"][i], fmt::format("/layers/{}", i), *controller));
    } catch (const JsonFailure& f) {
        // With the label "door.json" and no layers, the message reads "door.json: /layers:
        // expected a list of layers".
        throw AssetError(
            fmt::format("{}: {}: {}", label, f.where, f.what));
    }
    return controller;
}

std::shared_ptr<AnimatorController> AnimatorController::parse(std::string_view text,
                                                              const std::string& label) {
    json j;
    try {
        j = parseJsonText(text);
    } catch (const JsonTextError& e) {
        // Text that isn't valid JSON has no path to report, so only the label is put before the
        // parser's message.
        throw AssetError(fmt::format("{}: {}", label, e.what()));
    }
    // Stays outside the try block because fromJson already reports its failures as AssetError.
    return fromJson(j, label);
}

} // namespace refit
