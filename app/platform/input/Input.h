#pragma once
// The input system: one input state per frame, gathered in the world's input phase from the
// events injected since the previous frame (by the windowed host, the scene runner and tests).
// It holds the touches, the pointer position, the primary and other buttons (held, pressed and
// released this frame), the named axes "Mouse X" and "Mouse Y" (pointer movement this frame) and
// "Mouse ScrollWheel", the keys, and the screen size.
//
// Screen coordinates are pixels with the origin at the top left, x to the right, y down (the UI
// draw list's convention). The axes follow the usual sense instead: "Mouse Y" is positive when
// the pointer moves up.
//
// On a desktop the mouse and keys stand for fingers (mouseSimulatesTouch), as desktopFingers
// (DesktopTouches.h) says: the mouse is the first finger while button 0 is held, the
// second-finger key adds a mirrored second finger, the wheel pinches. Fingers from a touch
// screen take precedence over them.

#include "platform/input/DesktopTouches.h"
#include "platform/math/Types.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};
    Vec2 deltaPosition{0}; // movement since the previous frame, pixels
    TouchPhase phase = TouchPhase::Began;
};

// A pointer event of this frame, in the order it was injected: what the UI's event dispatch
// replays, so that a press and a release between two frames still make a click.
struct PointerEvent {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Move;
    Vec2 position{0};
    int button = 0;
};

class Input : public WorldSystem {
public:
    static constexpr int ButtonCount = 3;

    explicit Input(World& world);
    static Input& of(World& world) { return world.system<Input>(); }

    // ---- The state of this frame (stable from the input phase to the next frame's) --------
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const std::vector<Touch>& touches() const { return touches_; }
    // Throws IndexOutOfRange.
    const Touch& touch(int index) const;

    // The mouse position, or the first touch's when touches come from a touch screen.
    Vec2 pointerPosition() const { return pointer_; }
    // Pointer movement this frame, pixels (y down); zero in the frame a touch begins.
    Vec2 pointerDelta() const { return pointerDelta_; }
    // Button 0 is the primary button, which a touch also holds. Out-of-range buttons are never
    // held.
    bool buttonHeld(int button = 0) const;
    bool buttonPressed(int button = 0) const;
    bool buttonReleased(int button = 0) const;

    // "Mouse X", "Mouse Y" (pointer movement × axisSensitivity, y up), "Mouse ScrollWheel"
    // (wheel steps this frame); 0 for an unknown name.
    float axis(std::string_view name) const;

    // Keys by name ("LeftAlt", "Space", "Escape", "A"...).
    bool keyHeld(std::string_view key) const;
    bool keyPressed(std::string_view key) const;
    bool keyReleased(std::string_view key) const;

    // The pointer events of this frame, in order.
    const std::vector<PointerEvent>& pointerEvents() const { return frameEvents_; }

    // ---- Settings ------------------------------------------------------------------------
    // The screen size is the renderer's (Graphics, from the project settings' "screen"):
    // one size for drawing, layout and input.
    Vec2 screenSize() const;
    // Sizes below 1 pixel are raised to 1.
    void setScreenSize(Vec2 size);
    float axisSensitivity = 0.1f;
    bool mouseSimulatesTouch = true;
    std::string secondFingerKey = "LeftAlt";

    // ---- Injection: applied in order at the next input phase ----------------------------
    void pointerDown(Vec2 position, int button = 0);
    void pointerMove(Vec2 position);
    void pointerUp(Vec2 position, int button = 0);
    void scrollWheel(float steps);
    // Touch-screen fingers; the touches of a frame include those that lifted in it (phase
    // Ended). A finger id that is already down moves; an unknown one in
    // touchMove or touchUp is ignored.
    void touchDown(int fingerId, Vec2 position);
    void touchMove(int fingerId, Vec2 position);
    void touchUp(int fingerId);
    // The system took the finger away (phase Canceled): it lifts without a release.
    void touchCancel(int fingerId);
    // Sets the fingers on the screen to exactly these positions (ids 0, 1, ...): fingers
    // beyond the list lift, new ones begin, the others move.
    void setTouches(const std::vector<Vec2>& positions);
    void keyDown(std::string key);
    void keyUp(std::string key);

    void input() override;

private:
    struct Injected {
        enum class Kind {
            MouseDown,
            MouseMove,
            MouseUp,
            Wheel,
            TouchDown,
            TouchMove,
            TouchUp,
            TouchCancel,
            KeyDown,
            KeyUp
        };
        Kind kind;
        Vec2 position{0};
        int id = 0;
        float amount = 0;
        std::string key;
    };
    struct Finger {
        int id;
        Vec2 position;
        Vec2 previous;
        bool began = false;
        bool ended = false;
        bool canceled = false;
    };

    void applyFingerDown(std::vector<Finger>& fingers, int id, Vec2 position);
    void applyFingerMove(std::vector<Finger>& fingers, int id, Vec2 position);
    void applyFingerUp(std::vector<Finger>& fingers, int id);
    void updateSimulatedFingers(bool frameEnd);

    World& world_;
    std::vector<Injected> queue_;
    std::vector<Finger> screenFingers_;    // from the touch screen
    std::vector<Finger> simulatedFingers_; // from the mouse
    DesktopFingers desktop_;
    Vec2 mouse_{0};
    std::array<bool, ButtonCount> mouseButtons_{};
    std::array<bool, ButtonCount> held_{};
    std::array<bool, ButtonCount> pressed_{};
    std::array<bool, ButtonCount> released_{};
    std::set<std::string, std::less<>> keys_, keysPressed_, keysReleased_;
    std::vector<Touch> touches_;
    std::vector<PointerEvent> frameEvents_;
    Vec2 pointer_{0};
    Vec2 pointerDelta_{0};
    float wheel_ = 0;
};

} // namespace refit
