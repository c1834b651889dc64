/*
 * Turns the events injected between two frames into one steady state for the next frame. The
 * injection methods only append to queue_; input() takes the queue, applies it in order to the
 * mouse, finger and key state, and then derives buttons and touches from the result. The frame
 * queries read what input() left, so an injected event is invisible until that next call. Screen
 * fingers and simulated fingers are kept in two lists under the same rules. A finger that lifts
 * stays in its list, marked ended, until the following input() removes it, so its last phase can
 * be read for one frame.
 */
#include "platform/input/Input.h"

#include "platform/core/Errors.h"
#include "platform/render/Graphics.h"

#include <algorithm>

namespace refit {

Input::Input(World& world) : world_(world) {}

const Touch& Input::touch(int index) const {
    return at(touches_, index, "touches");
}

bool Input::buttonHeld(int button) const {
    // The range test comes before the cast: a negative button turned into std::size_t would index
    // far outside the array.
    return button >= 0 && button < ButtonCount && held_[static_cast<std::size_t>(button)];
}
bool Input::buttonPressed(int button) const {
    return button >= 0 && button < ButtonCount && pressed_[static_cast<std::size_t>(button)];
}
bool Input::buttonReleased(int button) const {
    return button >= 0 && button < ButtonCount && released_[static_cast<std::size_t>(button)];
}

float Input::axis(std::string_view name) const {
    if (name == "Mouse X")
        return pointerDelta_.x * axisSensitivity;
    // The sign turns y down into y up: a pointer that goes from y 100 to y 80 has a delta of -20,
    // which reads as 2 at the default sensitivity of 0.1.
    if (name == "Mouse Y")
        return -pointerDelta_.y * axisSensitivity;
    // Wheel steps are returned as injected; axisSensitivity does not apply to them.
    if (name == "Mouse ScrollWheel")
        return wheel_;
    return 0;
}

bool Input::keyHeld(std::string_view key) const {
    // The sets compare with std::less<>, so a string_view is looked up without building a
    // std::string.
    return keys_.find(key) != keys_.end();
}
bool Input::keyPressed(std::string_view key) const {
    return keysPressed_.find(key) != keysPressed_.end();
}
bool Input::keyReleased(std::string_view key) const {
    return keysReleased_.find(key) != keysReleased_.end();
}

Vec2 Input::screenSize() const {
    const Graphics& g = Graphics::of(world_);
    return {static_cast<float>(g.screenWidth()), static_cast<float>(g.screenHeight())};
}

void Input::setScreenSize(Vec2 size) {
    // The fraction is cut off after the lower bound is applied: 800.7 becomes 800 and 0.4 becomes
    // 1. A NaN also becomes 1, since std::max keeps its first argument when the comparison fails.
    Graphics::of(world_).setScreenSize(static_cast<int>(std::max(1.0f, size.x)),
                                       static_cast<int>(std::max(1.0f, size.y)));
}

void Input::pointerDown(Vec2 position, int button) {
    // The id field of a queued event holds the button for mouse events and the finger id for touch
    // events.
    queue_.push_back({Injected::Kind::MouseDown, position, button, 0, {}});
}
void Input::pointerMove(Vec2 position) {
    queue_.push_back({Injected::Kind::MouseMove, position, 0, 0, {}});
}
void Input::pointerUp(Vec2 position, int button) {
    queue_.push_back({Injected::Kind::MouseUp, position, button, 0, {}});
}
void Input::scrollWheel(float steps) {
    queue_.push_back({Injected::Kind::Wheel, {}, 0, steps, {}});
}
void Input::touchDown(int fingerId, Vec2 position) {
    queue_.push_back({Injected::Kind::TouchDown, position, fingerId, 0, {}});
}
void Input::touchMove(int fingerId, Vec2 position) {
    queue_.push_back({Injected::Kind::TouchMove, position, fingerId, 0, {}});
}
void Input::touchUp(int fingerId) {
    queue_.push_back({Injected::Kind::TouchUp, {}, fingerId, 0, {}});
}
void Input::touchCancel(int fingerId) {
    queue_.push_back({Injected::Kind::TouchCancel, {}, fingerId, 0, {}});
}

// The index in positions is the finger id. With fingers 0, 1 and 2 down and two positions given,
// this queues a lift of 2 and then moves of 0 and 1. Since the queue is replayed first, a second
// call before the next frame builds on the first.
void Input::setTouches(const std::vector<Vec2>& positions) {
    // What is down once the queue so far has been applied decides which ids begin and which
    // lift; replaying the queue's touch events on a copy gives it.
    std::vector<int> down;
    for (auto& f : screenFingers_)
        if (!f.ended)
            down.push_back(f.id);
    for (auto& e : queue_) {
        if (e.kind == Injected::Kind::TouchDown &&
            std::find(down.begin(), down.end(), e.id) == down.end())
            down.push_back(e.id);
        else if (e.kind == Injected::Kind::TouchUp || e.kind == Injected::Kind::TouchCancel)
            std::erase(down, e.id);
    }
    // Lifts are queued before new fingers land. If only finger 5 is down and one position is
    // given, the screen is empty for a moment, so the pointer gets an Up and a new Down rather
    // than a drag across to finger 0.
    for (int id : down)
        if (id < 0 || id >= static_cast<int>(positions.size()))
            touchUp(id);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        int id = static_cast<int>(i);
        if (std::find(down.begin(), down.end(), id) != down.end())
            touchMove(id, positions[i]);
        else
            touchDown(id, positions[i]);
    }
}

void Input::keyDown(std::string key) {
    queue_.push_back({Injected::Kind::KeyDown, {}, 0, 0, std::move(key)});
}
void Input::keyUp(std::string key) {
    queue_.push_back({Injected::Kind::KeyUp, {}, 0, 0, std::move(key)});
}

// Keeps at most one record for an id. A finger already down only moves, keeping its began flag and
// its previous position; a finger that lifted this frame loses its ended record, so lifting and
// landing within one frame reports Began alone.
void Input::applyFingerDown(std::vector<Finger>& fingers, int id, Vec2 position) {
    for (auto& f : fingers)
        if (f.id == id && !f.ended) {
            f.position = position;
            return;
        }
    // A finger that lifted earlier in this frame and comes down again is a new touch.
    std::erase_if(fingers, [id](const Finger& f) { return f.id == id; });
    // The previous position starts equal to the current one, so the new finger has not moved yet.
    fingers.push_back({id, position, position, true, false});
}

// Leaves previous alone, so several moves in one frame add up to a single delta measured from the
// frame's start.
void Input::applyFingerMove(std::vector<Finger>& fingers, int id, Vec2 position) {
    for (auto& f : fingers)
        if (f.id == id && !f.ended)
            f.position = position;
}

// Only marks the finger; the record is needed to report the end of the touch and is erased at the
// start of the next input().
void Input::applyFingerUp(std::vector<Finger>& fingers, int id) {
    for (auto& f : fingers)
        if (f.id == id)
            f.ended = true;
}

// Brings simulatedFingers_ in line with what desktopFingers makes of the mouse and keys. It runs
// after mouse and key events as well as at the end of the frame, so a press and a release between
// two frames still leave a finger that ended.
void Input::updateSimulatedFingers(bool frameEnd) {
    DesktopInput now;
    now.mouse = mouse_;
    now.primaryHeld = mouseSimulatesTouch && mouseButtons_[0];
    now.secondFingerHeld = keyHeld(secondFingerKey);
    // wheel_ holds the frame's running sum, so it is handed over once, at the end; passing it on
    // every call would count the same steps again.
    now.wheelSteps = frameEnd && mouseSimulatesTouch ? wheel_ : 0;
    now.frameEnd = frameEnd;
    now.screenSize = screenSize();
    // desktop_ is both the earlier state given in and the new state that comes out, and so carries
    // over from call to call.
    desktop_ = desktopFingers(now, desktop_);
    // Fingers that are no longer in the result end first; those in the result then move or land.
    for (auto& f : simulatedFingers_) {
        if (f.ended)
            continue;
        bool kept = std::any_of(desktop_.fingers.begin(), desktop_.fingers.end(),
                                [&](const DesktopFinger& d) { return d.id == f.id; });
        if (!kept)
            f.ended = true;
    }
    for (auto& d : desktop_.fingers) {
        bool down = std::any_of(simulatedFingers_.begin(), simulatedFingers_.end(),
                                [&](const Finger& f) { return f.id == d.id && !f.ended; });
        if (down)
            applyFingerMove(simulatedFingers_, d.id, d.position);
        else
            applyFingerDown(simulatedFingers_, d.id, d.position);
    }
}

// Order matters here: last frame's results are cleared, the queue is applied, simulated fingers
// get their closing update, and only then are buttons and touches derived.
void Input::input() {
    pressed_.fill(false);
    released_.fill(false);
    keysPressed_.clear();
    keysReleased_.clear();
    frameEvents_.clear();
    wheel_ = 0;
    pointerDelta_ = Vec2(0);
    // Ended fingers have been reported for one frame and go now. For the rest, the current
    // position becomes the base of this frame's delta.
    for (auto* fingers : {&screenFingers_, &simulatedFingers_}) {
        std::erase_if(*fingers, [](const Finger& f) { return f.ended; });
        for (auto& f : *fingers) {
            f.began = false;
            f.previous = f.position;
        }
    }

    auto activeCount = [](const std::vector<Finger>& fingers) {
        return std::count_if(fingers.begin(), fingers.end(),
                             [](const Finger& f) { return !f.ended; });
    };
    // New fingers are appended, so the first one not ended is the one that has been down longest;
    // -1 means none is down.
    auto primaryId = [](const std::vector<Finger>& fingers) {
        for (auto& f : fingers)
            if (!f.ended)
                return f.id;
        return -1;
    };

    std::vector<Injected> queue;
    // Swapping leaves queue_ empty before the loop starts, so an event queued meanwhile waits for
    // the next frame and cannot disturb the iteration.
    queue.swap(queue_);
    for (auto& e : queue) {
        switch (e.kind) {
        case Injected::Kind::MouseDown:
        case Injected::Kind::MouseMove:
        case Injected::Kind::MouseUp: {
            // Presses and releases carry a position too, so a press at a new place counts as
            // movement.
            pointerDelta_ += e.position - pointer_;
            pointer_ = mouse_ = e.position;
            // Buttons outside the range share the nearest slot: 7 is tracked as 2. The pointer
            // event still carries the number as injected.
            std::size_t b = static_cast<std::size_t>(std::clamp(e.id, 0, ButtonCount - 1));
            if (e.kind == Injected::Kind::MouseDown) {
                // A repeated press adds no second Down event. Its position has already been taken
                // and reaches the simulated fingers with the update at the end of the frame.
                if (mouseButtons_[b])
                    break;
                mouseButtons_[b] = true;
                frameEvents_.push_back({PointerEvent::Kind::Down, e.position, e.id});
            } else if (e.kind == Injected::Kind::MouseUp) {
                if (!mouseButtons_[b])
                    break;
                mouseButtons_[b] = false;
                frameEvents_.push_back({PointerEvent::Kind::Up, e.position, e.id});
            } else {
                frameEvents_.push_back({PointerEvent::Kind::Move, e.position, 0});
            }
            updateSimulatedFingers(false);
            break;
        }
        case Injected::Kind::TouchDown: {
            // Must be read before the finger is added, or the screen would never look idle.
            bool wasIdle = activeCount(screenFingers_) == 0;
            applyFingerDown(screenFingers_, e.id, e.position);
            if (wasIdle) {
                pointer_ = e.position; // a new touch jumps there: no movement
                frameEvents_.push_back({PointerEvent::Kind::Down, e.position, 0});
            } else if (primaryId(screenFingers_) == e.id) {
                pointerDelta_ += e.position - pointer_;
                pointer_ = e.position;
                frameEvents_.push_back({PointerEvent::Kind::Move, e.position, 0});
            }
            break;
        }
        case Injected::Kind::TouchMove: {
            applyFingerMove(screenFingers_, e.id, e.position);
            if (primaryId(screenFingers_) == e.id) {
                pointerDelta_ += e.position - pointer_;
                pointer_ = e.position;
                frameEvents_.push_back({PointerEvent::Kind::Move, e.position, 0});
            }
            break;
        }
        case Injected::Kind::TouchUp:
        case Injected::Kind::TouchCancel: {
            bool known = std::any_of(screenFingers_.begin(), screenFingers_.end(),
                                     [&](const Finger& f) { return f.id == e.id && !f.ended; });
            if (!known)
                break;
            // Asked before the finger is marked ended, because afterwards another finger would
            // already be the primary one.
            bool wasPrimary = primaryId(screenFingers_) == e.id;
            applyFingerUp(screenFingers_, e.id);
            // The pointer passes to the next finger without moving: its jump there is no drag.
            if (wasPrimary)
                for (auto& f : screenFingers_)
                    if (!f.ended) {
                        pointer_ = f.position;
                        break;
                    }
            if (e.kind == Injected::Kind::TouchCancel)
                for (auto& f : screenFingers_)
                    if (f.id == e.id)
                        f.canceled = true;
            // With two fingers down, lifting one gives no Up event; it comes when the last one
            // leaves.
            if (activeCount(screenFingers_) == 0)
                frameEvents_.push_back({PointerEvent::Kind::Up, pointer_, 0});
            break;
        }
        case Injected::Kind::Wheel:
            wheel_ += e.amount;
            break;
        case Injected::Kind::KeyDown:
            // insert reports false for a key already held, so a repeated key-down does not count
            // as a new press.
            if (keys_.insert(e.key).second)
                keysPressed_.insert(e.key);
            updateSimulatedFingers(false);
            break;
        case Injected::Kind::KeyUp:
            if (keys_.erase(e.key) > 0)
                keysReleased_.insert(e.key);
            updateSimulatedFingers(false);
            break;
        }
    }

    updateSimulatedFingers(true);

    // Taken from the events rather than the button state: a press and release within one frame set
    // both pressed and released, although the button is not held at the end.
    for (auto& e : frameEvents_) {
        std::size_t b = static_cast<std::size_t>(std::clamp(e.button, 0, ButtonCount - 1));
        if (e.kind == PointerEvent::Kind::Down)
            pressed_[b] = true;
        else if (e.kind == PointerEvent::Kind::Up)
            released_[b] = true;
    }
    held_ = mouseButtons_;
    if (activeCount(screenFingers_) > 0)
        held_[0] = true;

    // Ended fingers count as well, so the frame in which the last screen finger lifts still
    // reports that finger and not the simulated ones.
    bool fromScreen = !screenFingers_.empty();
    const std::vector<Finger>& source = fromScreen ? screenFingers_ : simulatedFingers_;
    touches_.clear();
    for (auto& f : source) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        t.deltaPosition = f.began ? Vec2(0) : f.position - f.previous;
        // Ended is tested first: a finger that landed and lifted within one frame appears once, as
        // Ended, with a zero delta.
        if (f.ended)
            t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        else if (f.began)
            t.phase = TouchPhase::Began;
        else if (f.position != f.previous)
            t.phase = TouchPhase::Moved;
        else
            t.phase = TouchPhase::Stationary;
        touches_.push_back(t);
    }
}

} // namespace refit
