#pragma once
// The UI system of a world: lays out the active canvases (screen space, filling the screen size
// of the input system), hit-tests the pointer against them and dispatches the pointer events,
// and builds the draw list that the renderer draws over the 3D view.
//
// Each frame, in the input phase (after the input system gathered the frame's input): layout,
// then the frame's pointer events in order: pointer entered and exited (the hooks
// onPointerEntered and onPointerExited on every enabled component of the hovered element and
// of its ancestors up to the canvas), press, drag (scroll bars, sliders and other
// PointerDragHandler components, from the press or past dragThreshold pixels), release and click
// (Button::Click, Toggle flip) when released over the pressed control and no other handler took
// the drag. In the render phase: layout again (animations ran since) and the draw list.
//
// Hit tests: canvases by sort order, the higher on top (equal orders: the later in hierarchy
// order on top); inside a canvas later elements on top of earlier ones. An element takes part
// when it has an enabled Graphic with raycastTarget on, its canvas groups block raycasts, and
// the point lies inside its rectangle and its masks. A control reacts only when it is
// interactable, enabled, and its canvas groups are interactable.

#include "platform/input/Input.h"
#include "platform/render/UiDrawList.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"
#include "platform/ui/toolkit/Font.h"
#include "platform/ui/toolkit/TextLayout.h"
#include "platform/ui/toolkit/UiRect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace refit {

class Canvas;
class Text;
class PointerDragHandler;
class ScrollRect;
class RectTransform;
class TypeInfo;

class UiSystem : public WorldSystem {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;
    static UiSystem& of(World& world) { return world.system<UiSystem>(); }

    // ---- Layout and hit testing -----------------------------------------------------------
    // Lays out every active canvas now (the frame does it twice by itself).
    void layout();
    // The object's rectangle on the screen as of the latest layout; an empty rectangle for an
    // object that is not on an active canvas.
    UiRect screenRectOf(const SceneObject& object) const;
    // The object's canvas-group alpha (its groups' combined) as of the latest layout; 0 for an
    // object that is not on an active canvas.
    float alphaOf(const SceneObject& object) const;
    // The topmost element hit at a screen point; nullptr over no UI.
    SceneObject* raycast(Vec2 point) const;
    // Whether the pointer was over a UI element at this frame's dispatch.
    bool isPointerOverUi() const { return pointerOverUi_; }
    // The element under the pointer at this frame's dispatch; nullptr when none.
    SceneObject* hoveredObject() const {
        return hovered_.empty() ? nullptr : hovered_.front().get();
    }
    // The element pressed and still held; nullptr when none.
    SceneObject* pressedObject() const { return press_.object.get(); }

    // Pixels the pointer must move before a drag begins on a handler that waits for it.
    float dragThreshold = 10;
    // The screen's dots per inch, for canvases scaled to a constant physical size; 0 when
    // unknown (the host sets it from the display or the command line).
    float screenDpi = 0;

    // ---- Texts ---------------------------------------------------------------------------
    // The font of a text (its font asset, else the default font); nullptr when none loads.
    // A font that fails is reported once in the log and the default one used.
    Font* fontFor(const Text& text);
    // Where the default font comes from; replacing it drops the loaded default.
    void setDefaultFontPath(std::string path);
    // The layout of a text in a box of the given size, cached while nothing changes.
    const TextLayout* textLayout(const Text& text, Vec2 box);

    // ---- Drawing --------------------------------------------------------------------------
    // The draw list of this frame: the renderer's (Graphics::uiDrawList), filled in this
    // system's render phase, or at an earlier request in the same frame.
    UiDrawList& drawList();
    // Builds the draw list now, from a fresh layout.
    void buildDrawList();

    // Scroll views announce themselves while enabled.
    void addScrollRect(ScrollRect& view);
    void removeScrollRect(ScrollRect& view);

    void input() override;
    void render() override;
    void shutdown() override;

private:
    struct Element {
        SceneObject* object; // valid within a phase; ref checks it across phases
        Ref<SceneObject> ref;
        UiRect local; // in the parent's unscaled space
        Vec2 origin;  // screen = origin + scale * local point
        Vec2 scale;
        UiRect screen;
        UiRect clip;
        bool clipped;
        float alpha;
        bool interactable;
        bool blocks;
        bool hasGraphic; // some Graphic on the object (checked again at the hit test)
        bool ownHidden;  // a toggle's mark while the toggle is off: its graphics are not drawn
    };
    // What a component is, for the layout: bits of Kind, worked out once per type.
    enum Kind : std::uint32_t {
        KindRect = 1,
        KindFitter = 2,
        KindText = 4,
        KindMask = 8,
        KindScrollbar = 16,
        KindSliderTrack = 32,
        KindCanvas = 64,
        KindGroup = 128,
        KindGraphic = 256,
        KindImage = 512,
        KindRawImage = 1024,
        KindToggleMark = 2048,
        KindCompact = 4096
    };
    std::uint32_t kindsOf(const Component& component) const;
    struct Group {
        float alpha = 1;
        bool interactable = true;
        bool blocks = true;
    };
    struct Press {
        Ref<SceneObject> object;
        Ref<Component> control; // the Button, Toggle or other control that would be clicked
        Ref<Component> dragger; // the component taking the drag
        Vec2 pressPosition{0};
        Vec2 lastPosition{0};
        bool dragging = false;
        bool eligibleForClick = false;
        bool active = false;
    };

    void layoutObject(SceneObject& object, const UiRect& parentLocal, Vec2 parentOrigin,
                      Vec2 parentScale, Group group, UiRect clip, bool clipped, bool isRoot);
    void updateHover(Vec2 point);
    void pointerDown(Vec2 point);
    void pointerMove(Vec2 point);
    void pointerUp(Vec2 point);
    void scroll(float steps, Vec2 point);
    // what: 0 begin, 1 drag, 2 end.
    void dragEvent(Component* dragger, int what, Vec2 point, Vec2 delta);
    void collectRoots(SceneObject& object, std::vector<Canvas*>& roots);
    const Element* elementOf(const SceneObject& object) const;
    bool elementInteractable(const SceneObject& object) const;
    Component* findControl(SceneObject* from) const;
    Component* findDragger(SceneObject* from) const;
    PointerDragHandler* dragHandler(Component* c) const;
    void appendQuads(const Element& e, UiDrawList& out);

    World& world_;
    std::vector<Element> elements_;
    std::unordered_map<const SceneObject*, std::size_t> index_;
    mutable std::unordered_map<const TypeInfo*, std::uint32_t> kinds_;
    // Scroll views by their content, gathered at the start of a layout.
    std::unordered_map<const RectTransform*, std::vector<ScrollRect*>> scrollViews_;
    std::vector<Ref<ScrollRect>> scrollRects_;
    std::vector<Ref<SceneObject>> hovered_; // deepest first
    Press press_;
    bool pointerOverUi_ = false;
    bool layoutAgain_ = false;

    std::int64_t drawListFrame_ = -1;

    std::string defaultFontPath_;
    std::unique_ptr<Font> defaultFont_;
    bool defaultFontFailed_ = false;
    std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts_;
    std::map<std::string, bool, std::less<>> failedFonts_;
    struct CachedText {
        std::string text;
        int fontSize;
        int alignment;
        bool wrap;
        Vec2 box;
        Font* font;
        std::int64_t usedFrame;
        TextLayout layout;
    };
    std::unordered_map<std::uint64_t, CachedText> textCache_;
};

// The draw list of the world's UI for this frame (see UiSystem::drawList).
UiDrawList& uiDrawList(World& world);

} // namespace refit
