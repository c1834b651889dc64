/*
 * Plays a JSON script against a world and writes what happens as one JSON object per line. run
 * checks the outer form and passes each step to runStep, which tries the registered handlers first
 * and then picks a built-in step by the key it finds. Built-in steps let time pass through
 * advanceFrames, and reach objects, components, settings records and types through resolve. Faults
 * in a step are thrown as ScriptError, and run puts the step's location in front. Once the world
 * asks to quit, quit_ stays set and neither frames nor further steps run.
 */
#include "platform/runner/ScriptRunner.h"

#include "platform/runner/detail/Queries.h"

#include "platform/ar/Tracking.h"
#include "platform/assets/AssetStore.h"
#include "platform/scene/SettingsAsset.h"
#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/Reflection.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <ostream>
#include <set>

namespace refit {

using nlohmann::json;

namespace {
// A static inside a function is built on first use, so registerStep works even when called during
// the static initialization of another source file.
std::map<std::string, ScriptRunner::StepHandler>& stepRegistry() {
    static std::map<std::string, ScriptRunner::StepHandler> r;
    return r;
}

TrackingStatus statusFromName(const std::string& name) {
    // The names are the tracking component's (TrackedTarget::bind).
    const TypeRegistry& registry = TypeRegistry::instance();
    if (auto status = registry.enumValue<TrackingStatus>(name))
        return *status;
    throw ScriptError(fmt::format("unknown tracking status \"{}\" ({})", name,
                                  fmt::join(registry.enumNames<TrackingStatus>(), ", ")));
}

// A time of the script: a number from 0 to max.
float positive(const json& step, const char* key, double max) {
    // The key must be present, since indexing a const json with a missing key is undefined;
    // callers test for it first. Writing the lower bound as a negated comparison refuses NaN as
    // well as negative numbers. Zero passes.
    if (!step[key].is_number() || !(step[key].get<double>() >= 0) || step[key].get<double>() > max)
        throw ScriptError(fmt::format("\"{}\" must be a number from 0 to {}", key, max));
    return static_cast<float>(step[key].get<double>());
}

// Upper limits for one step. MaxStepFrames also keeps a checked frame count well within an int,
// which the later conversion relies on.
constexpr double MaxStepDt = 1;
constexpr double MaxStepSeconds = 24 * 3600;
constexpr std::int64_t MaxStepFrames = 10'000'000;
} // namespace

ScriptRunner::ScriptRunner(World& world, std::ostream& out) : world_(world), out_(out) {
    // The listener captures this, so the destructor must remove it before the runner is gone. Log
    // entries share the output with the step results, in the order in which they occur.
    logListener_ = Log::instance().addListener([this](const LogEntry& e) {
        nlohmann::ordered_json line = nlohmann::ordered_json::object();
        line["level"] = logLevelName(e.level);
        line["text"] = e.text;
        emit(std::move(line));
    });
}

ScriptRunner::~ScriptRunner() {
    Log::instance().removeListener(logListener_);
}

void ScriptRunner::registerStep(const std::string& key, StepHandler handler) {
    // Registering a key again replaces its earlier handler.
    stepRegistry()[key] = std::move(handler);
}

void ScriptRunner::emit(nlohmann::ordered_json line) {
    // The frame first, then the line's own keys in the order they were given.
    nlohmann::ordered_json ordered = nlohmann::ordered_json::object();
    // Read at the time of writing, so a line carries the frame the world has reached and not the
    // one in which its step began.
    ordered["frame"] = world_.frameCount();
    for (auto& [k, v] : line.items())
        ordered[k] = v;
    out_ << ordered.dump() << "\n";
    // Flushed line by line, so a reader following the output sees each result at once and a crash
    // loses none already emitted.
    out_.flush();
}

// Accepts a bare list of steps, or an object with "steps" and an optional "dt". The frame time is
// kept in dt_ and serves each built-in step that gives no "dt" of its own.
void ScriptRunner::run(const json& script) {
    const json* steps = &script;
    if (script.is_object()) {
        for (auto& [k, v] : script.items())
            if (k != "dt" && k != "steps" && k != "$schema")
                throw ScriptError(fmt::format("/{}: unknown script key \"{}\" (dt, steps)", k, k));
        if (script.contains("dt")) {
            if (!script["dt"].is_number() || script["dt"].get<double>() <= 0)
                throw ScriptError("/dt: expected a frame time in seconds above 0");
            dt_ = script["dt"].get<float>();
        }
        if (!script.contains("steps"))
            throw ScriptError("/steps: expected the list of steps");
        steps = &script["steps"];
    }
    if (!steps->is_array())
        throw ScriptError("/steps: expected a list of steps");
    // Matches the real place in the JSON: the fourth step is "/steps/3" in an object but "/3" in a
    // bare list.
    std::string prefix = script.is_object() ? "/steps/" : "/";
    // Steps left over after a quit are skipped without an error.
    for (std::size_t i = 0; i < steps->size() && !quit_; ++i) {
        try {
            runStep((*steps)[i]);
        } catch (const ScriptError& e) {
            // A step that names the place of its fault inside itself ("/drag/0: ...") gets
            // one location: "/steps/3/drag/0: ...".
            const char* sep = e.what()[0] == '/' ? "" : ": ";
            throw ScriptError(fmt::format("{}{}{}{}", prefix, i, sep, e.what()));
        }
    }
}

// Runs up to the given number of whole frames. The hook comes after the world's step and before
// the quit test, so it also sees the frame in which the quit was requested. The quit line is
// written once, because quit_ ends this loop and keeps later calls from entering it.
void ScriptRunner::advanceFrames(int frames, float dt) {
    for (int i = 0; i < frames && !quit_; ++i) {
        world_.step(dt);
        if (frameHook_)
            frameHook_();
        if (world_.quitRequested()) {
            quit_ = true;
            emit({{"quit", true}});
        }
    }
}

SceneObject& ScriptRunner::resolveObject(const std::string& path) {
    SceneObject* o = world_.findObject(path);
    if (!o)
        throw ScriptError(fmt::format("no object \"{}\" in the loaded scenes", path));
    return *o;
}

// Turns a path into the object that fields and operations are looked up on. The prefixes "asset:"
// and "type:" are tested first; anything else is a scene path, with an optional component after
// "#". The label keeps the path as written, for messages and result lines.
ScriptRunner::Target ScriptRunner::resolve(const std::string& path) {
    if (path.rfind("asset:", 0) == 0) {
        std::string assetPath = path.substr(6);
        try {
            auto record = world_.assets().load<SettingsAsset>(assetPath);
            if (!record)
                throw ScriptError(fmt::format("\"{}\" is not a settings record", assetPath));
            // The target carries the shared record along with the raw pointer, so the pointer
            // stays valid as long as the target does.
            return {record.get(), path, false, record};
        } catch (const AssetError& e) {
            // Rethrown as ScriptError, the only kind to which run adds the step's location.
            throw ScriptError(e.what());
        }
    }
    if (path.rfind("type:", 0) == 0) {
        // A class itself, for its static fields and operations: they ignore the instance, so a
        // detached one made once serves.
        const TypeInfo* type = TypeRegistry::instance().find(path.substr(5));
        if (!type || !type->create)
            throw ScriptError(fmt::format("unknown type \"{}\"", path.substr(5)));
        // Made on first use and kept in typeProbes_, so later steps that name the type get the
        // same instance. It needs its type info set, as callers look up members through
        // typeInfo().
        auto& probe = typeProbes_[type];
        if (!probe) {
            probe = type->create();
            probe->setTypeInfo(type);
        }
        // The true marks the target as class-wide. Callers must then refuse members that aren't
        // static, which would act on an instance that belongs to no scene.
        return {probe.get(), path, true, nullptr};
    }
    auto hash = path.find('#');
    // Without a "#", hash is npos and substr takes the whole path.
    SceneObject& o = resolveObject(path.substr(0, hash));
    if (hash == std::string::npos)
        return {&o, path, false, nullptr};
    // "Path#Type[1]": the second component of the type on the object.
    auto [typeName, index] = detail::indexed(path.substr(hash + 1));
    auto found = detail::componentsOf(o, detail::componentType(typeName));
    // The index counts from 0 but the message counts from 1: asking for "Path#Type[1]" where there
    // is one such component says "has 1 Type, not 2".
    if (found.size() <= index)
        throw ScriptError(index == 0
                              ? fmt::format("\"{}\" has no {}", path.substr(0, hash), typeName)
                              : fmt::format("\"{}\" has {} {}, not {}", path.substr(0, hash),
                                            found.size(), typeName, index + 1));
    return {found[index], path, false, nullptr};
}

// Converts one JSON value of a call or a set. Only an object with a single key and a string value
// can be a reference; everything else, including an object with other keys, goes to valueFromJson.
Value ScriptRunner::argument(const json& j) {
    // {"object": "Path"} and {"component": "Path#Type"} name what a path string alone would
    // leave a string.
    if (j.is_object() && j.size() == 1 && j.begin().value().is_string()) {
        const std::string& path = j.begin().value().get_ref<const std::string&>();
        if (j.contains("object"))
            return Value(Ref<SceneObject>(&resolveObject(path)));
        if (j.contains("component")) {
            // Without a "#", resolve gives the scene object itself, and the cast to Component
            // below isn't checked at run time.
            if (path.find('#') == std::string::npos)
                throw ScriptError(
                    fmt::format("{{\"component\": \"{}\"}}: expected \"Path#Type\"", path));
            return Value(Ref<Component>(static_cast<Component*>(resolve(path).object)));
        }
    }
    return valueFromJson(j);
}

// Answers a key with its current value. The built-in queries are asked first; only a key they
// don't take is split into a target and a field.
json ScriptRunner::dump(const std::string& key) {
    if (json answer; detail::query(world_, key, answer))
        return answer;
    // "Path#Type.field", "Path.field" or "asset:path.field"; the field is after the last dot
    // that follows the type (object names may hold dots, field names do not).
    std::size_t from = key.find('#');
    if (key.rfind("asset:", 0) == 0) {
        auto json = key.rfind(".json");
        // Points at the "n" of ".json", so the search skips the dot of the extension:
        // "asset:a/b.json.size" splits into "asset:a/b.json" and "size".
        from = json == std::string::npos ? 0 : json + 4;
    }
    auto dot = key.find('.', from == std::string::npos ? key.find_last_of('/') + 1 : from);
    // With no type to start from, the last dot decides: "Room/Lamp v1.2.name" gives "Room/Lamp
    // v1.2" and "name". In "Room/Lamp v1.2#Light.range" it is the first dot after the "#".
    if (from == std::string::npos)
        dot = key.find_last_of('.');
    if (dot == std::string::npos || dot + 1 >= key.size())
        throw ScriptError(
            fmt::format("dump \"{}\": expected \"Path#Type.field\" or \"Path.field\"", key));
    Target t = resolve(key.substr(0, dot));
    std::string field = key.substr(dot + 1);
    const FieldInfo* f = t.object->typeInfo() ? t.object->typeInfo()->findField(field) : nullptr;
    if (!f)
        throw ScriptError(fmt::format("dump \"{}\": {} has no field \"{}\"", key,
                                      t.object->typeInfo() ? t.object->typeInfo()->name : "it",
                                      field));
    if (t.classWide && !f->isStatic)
        throw ScriptError(fmt::format("dump \"{}\": \"{}\" is not a static field", key, field));
    return valueToJson(f->get(*t.object));
}

// Refuses keys the step doesn't use, so a misspelt option is reported and not silently ignored.
void ScriptRunner::allowKeys(const json& step, std::initializer_list<const char*> keys) {
    for (auto& [k, v] : step.items()) {
        bool ok = false;
        for (auto* key : keys)
            ok = ok || k == key;
        if (!ok)
            throw ScriptError(fmt::format("unexpected key \"{}\" in this step", k));
    }
}

// The first branch whose key is present decides the kind of step, and its allow call then refuses
// the keys of other kinds. A step with both "frames" and "seconds" is therefore taken as a frames
// step and fails on "seconds".
void ScriptRunner::runStep(const json& step) {
    if (!step.is_object() || step.empty())
        throw ScriptError("expected a step object such as {\"frames\": 10}");
    auto allow = [&](std::initializer_list<const char*> keys) { allowKeys(step, keys); };
    // Steps that modules registered come first: their own keys may include "frames".
    auto& registry = stepRegistry();
    for (auto& [key, v] : step.items()) {
        auto it = registry.find(key);
        if (it != registry.end()) {
            // The handler gets the whole step and must check its keys itself; neither allow nor
            // the "dt" check below is applied to it.
            it->second(*this, step);
            return;
        }
    }
    float dt = step.contains("dt") ? positive(step, "dt", MaxStepDt) : dt_;

    if (step.contains("frames")) {
        allow({"frames", "dt"});
        if (!step["frames"].is_number_integer() || step["frames"].get<std::int64_t>() < 0 ||
            step["frames"].get<std::int64_t>() > MaxStepFrames)
            throw ScriptError(
                fmt::format("\"frames\" must be a whole number from 0 to {}", MaxStepFrames));
        advanceFrames(step["frames"].get<int>(), dt);
    } else if (step.contains("seconds")) {
        allow({"seconds", "dt"});
        float seconds = positive(step, "seconds", MaxStepSeconds);
        // A "dt" of 0 is accepted for counted frames, but here it would be a divisor.
        if (dt <= 0)
            throw ScriptError("\"dt\" must be above 0");
        // Rounds up so that at least the asked time passes: 1 second at 0.3 gives 3.33 and so 4
        // frames. The small subtraction absorbs float error, since a quotient of 3.00001 should
        // give 3 frames and not 4.
        int frames = static_cast<int>(std::ceil(seconds / dt - 1e-4));
        advanceFrames(frames, dt);
    } else if (step.contains("until")) {
        // {"until": "key", "equals"|"notEquals"|"atLeast"|"atMost": v, "within": frames}
        allow({"until", "equals", "notEquals", "atLeast", "atMost", "within", "dt"});
        if (!step["until"].is_string())
            throw ScriptError("\"until\" names a dump key such as \"Path#Type.field\"");
        std::string condition;
        for (const char* c : {"equals", "notEquals", "atLeast", "atMost"})
            if (step.contains(c)) {
                // Goes through all four names so that a second condition is an error and doesn't
                // lose to the first.
                if (!condition.empty())
                    throw ScriptError("an until step has one condition");
                condition = c;
            }
        if (condition.empty())
            throw ScriptError("an until step needs \"equals\", \"notEquals\", \"atLeast\" or "
                              "\"atMost\"");
        const json& wanted = step[condition];
        bool ordered = condition == "atLeast" || condition == "atMost";
        if (ordered && !wanted.is_number())
            throw ScriptError(fmt::format("\"{}\" compares with a number", condition));
        if (!step.contains("within") || !step["within"].is_number_integer() ||
            step["within"].get<std::int64_t>() < 0 ||
            step["within"].get<std::int64_t>() > MaxStepFrames)
            throw ScriptError(fmt::format(
                "an until step needs \"within\": the most frames to wait, 0 to {}", MaxStepFrames));
        const std::string key = step["until"].get<std::string>();
        auto met = [&](const json& value) {
            if (!ordered) {
                // Numbers compare as numbers: 1 and 1.0 are equal.
                bool same = value.is_number() && wanted.is_number()
                                ? value.get<double>() == wanted.get<double>()
                                : value == wanted;
                return condition == "equals" ? same : !same;
            }
            // A value that can't be ordered ends the step with an error at once, without using up
            // the remaining frames.
            if (!value.is_number())
                throw ScriptError(
                    fmt::format("until \"{}\": {} is not a number", key, value.dump()));
            return condition == "atLeast" ? value.get<double>() >= wanted.get<double>()
                                          : value.get<double>() <= wanted.get<double>();
        };
        const auto limit = step["within"].get<std::int64_t>();
        std::int64_t waited = 0;
        json value = dump(key);
        // The value is tested before any frame runs, so a condition that already holds takes 0
        // frames and "within": 0 tests exactly once. With a limit of 2 there are up to three
        // tests, the last after the second frame. If the world quits, the value after that frame
        // still gets its test before the step fails.
        while (!met(value)) {
            if (waited == limit || quit_)
                throw ScriptError(fmt::format("until \"{}\": still {} after {} frames", key,
                                              value.dump(), waited));
            advanceFrames(1, dt);
            ++waited;
            value = dump(key);
        }
        // Going through text turns the plain json value into the ordered_json that emit takes.
        emit({{"until", key},
              {"value", nlohmann::ordered_json::parse(value.dump())},
              {"frames", waited}});
    } else if (step.contains("capture")) {
        allow({"capture"});
        if (!step["capture"].is_string() || step["capture"].get<std::string>().empty())
            throw ScriptError("\"capture\" names the PNG file to write");
        if (!capture_)
            throw ScriptError("a capture needs the run to draw: refit play --render");
        capture_(step["capture"].get<std::string>());
    } else if (step.contains("timeScale")) {
        allow({"timeScale"});
        world_.setTimeScale(positive(step, "timeScale", World::MaxTimeScale));
    } else if (step.contains("call")) {
        allow({"call", "op", "args"});
        if (!step["call"].is_string() || !step.contains("op") || !step["op"].is_string())
            throw ScriptError("a call needs \"call\": \"Path#Type\" and \"op\": \"Name\"");
        Target t = resolve(step["call"].get<std::string>());
        std::vector<Value> args;
        if (step.contains("args")) {
            if (!step["args"].is_array())
                throw ScriptError("\"args\" must be a list");
            // Converted before the lookup, because findOperation chooses by the arguments as well
            // as by the name.
            for (auto& a : step["args"])
                args.push_back(argument(a));
        }
        std::string op = step["op"].get<std::string>();
        // Entered before the operation is looked up, so a record stays in the set even when the
        // call is then refused. Reading a record through dump doesn't enter it.
        if (t.asset)
            touchedAssets_.insert(t.asset);
        const TypeInfo* type = t.object->typeInfo();
        const OperationInfo* info = type ? type->findOperation(op, args) : nullptr;
        if (!info)
            throw ScriptError(fmt::format("{} has no operation \"{}\" taking {} arguments",
                                          type ? type->name : t.label, op, args.size()));
        if (t.classWide && !info->isStatic)
            throw ScriptError(fmt::format("{}: \"{}\" is not a static operation", t.label, op));
        ResolveContext context = world_.resolveContext();
        Value result;
        bool ok = true;
        // Arguments that don't convert are the script's fault and stop it. Any other exception
        // from the operation is reported, and the script goes on to its next step without a result
        // line.
        try {
            result = info->invoke(*t.object, args, &context);
        } catch (const ConversionError& e) {
            throw ScriptError(fmt::format("{}: {}", op, e.what()));
        } catch (...) {
            // The engine's error boundary, as for any other caller.
            reportError((type ? type->name : t.label) + "." + op, std::current_exception());
            ok = false;
        }
        // An operation that returns nothing writes no line.
        if (ok && !result.isNone())
            emit({{"call", t.label + "." + op},
                  {"result", nlohmann::ordered_json::parse(valueToJson(result).dump())}});
    } else if (step.contains("set")) {
        allow({"set", "field", "value"});
        if (!step["set"].is_string() || !step.contains("field") || !step["field"].is_string() ||
            !step.contains("value"))
            throw ScriptError("a set needs \"set\": \"Path#Type\", \"field\" and \"value\"");
        Target t = resolve(step["set"].get<std::string>());
        std::string field = step["field"].get<std::string>();
        if (t.asset)
            touchedAssets_.insert(t.asset);
        const FieldInfo* f =
            t.object->typeInfo() ? t.object->typeInfo()->findField(field) : nullptr;
        // A field without a setter is read-only and gets the same message as an unknown one.
        if (!f || !f->set)
            throw ScriptError(fmt::format("{} has no settable field \"{}\"", t.label, field));
        if (t.classWide && !f->isStatic)
            throw ScriptError(fmt::format("{}: \"{}\" is not a static field", t.label, field));
        ResolveContext context = world_.resolveContext();
        try {
            // The value is converted inside the try, so a ConversionError from either the
            // conversion or the setter is reported under the field's name. A reference to a
            // missing object is already a ScriptError and passes through unchanged.
            f->set(*t.object, argument(step["value"]), &context);
        } catch (const ConversionError& e) {
            throw ScriptError(fmt::format("{}: {}", field, e.what()));
        }
    } else if (step.contains("target")) {
        allow({"target", "status"});
        if (!step["target"].is_string() || !step.contains("status") || !step["status"].is_string())
            throw ScriptError("a tracking step needs \"target\": \"Path\" and \"status\"");
        SceneObject& o = resolveObject(step["target"].get<std::string>());
        auto* target = o.getComponent<TrackedTarget>();
        if (!target)
            throw ScriptError(
                fmt::format("\"{}\" has no TrackedTarget", step["target"].get<std::string>()));
        target->setStatus(statusFromName(step["status"].get<std::string>()));
    } else if (step.contains("pause")) {
        allow({"pause"});
        if (!step["pause"].is_boolean())
            throw ScriptError("\"pause\" must be true or false");
        world_.setPaused(step["pause"].get<bool>());
    } else if (step.contains("arRestart")) {
        allow({"arRestart"});
        ArSession::of(world_).restart();
    } else if (step.contains("focusModes")) {
        allow({"focusModes"});
        std::set<FocusMode> modes;
        for (auto& m : step["focusModes"]) {
            // The range is checked before the cast to the enum. The device is given the set only
            // after every entry has passed, so a bad entry leaves its modes as they were;
            // duplicates collapse.
            if (!m.is_number_integer() || m.get<int>() < 0 || m.get<int>() > 4)
                throw ScriptError("\"focusModes\" lists focus modes 0..4");
            modes.insert(static_cast<FocusMode>(m.get<int>()));
        }
        ArSession::of(world_).cameraDevice().setSupportedModes(modes);
    } else if (step.contains("dump")) {
        allow({"dump"});
        // A single key is treated as a list of one, so both forms give the same output.
        json keys = step["dump"].is_string() ? json::array({step["dump"]}) : step["dump"];
        if (!keys.is_array())
            throw ScriptError("\"dump\" lists \"Path#Type.field\" keys");
        // Gathers the values in the script's order and emits them as one line. No frame runs
        // between the reads, so they belong to the same frame, and if one key fails none are
        // written.
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (auto& k : keys) {
            if (!k.is_string())
                throw ScriptError("\"dump\" lists \"Path#Type.field\" keys");
            values[k.get<std::string>()] =
                nlohmann::ordered_json::parse(dump(k.get<std::string>()).dump());
        }
        emit({{"dump", values}});
    } else if (step.contains("note")) {
        allow({"note"});
        emit({{"note", nlohmann::ordered_json::parse(step["note"].dump())}});
    } else {
        throw ScriptError(fmt::format("unknown step \"{}\"", step.begin().key()));
    }
}

std::string compareLines(const std::vector<std::string>& actual,
                         const std::vector<std::string>& expected) {
    std::size_t n = std::max(actual.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string a = i < actual.size() ? actual[i] : "(no line)";
        const std::string e = i < expected.size() ? expected[i] : "(no line)";
        if (a != e)
            return fmt::format("line {}:\n  expected: {}\n  actual:   {}", i + 1, e, a);
    }
    return {};
}

} // namespace refit
