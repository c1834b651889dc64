/*
 * Places the UI on the screen, routes pointer input to it and builds the list of quads to draw.
 * layout walks the canvases and fills elements_, a flat list in drawing order, with index_ finding
 * an object's entry; hit tests, hovering, dragging and drawing read it. input lays out first and
 * then dispatches the frame's pointer events, keeping the current press in press_. Handlers can
 * change the UI, so layout runs again after a drag begins or ends and after a click. drawList lays
 * out once more and builds the quads on its first call in a frame.
 */
#include "platform/ui/toolkit/UiSystem.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/render/Graphics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Image.h"
#include "platform/ui/toolkit/CanvasGroup.h"
#include "platform/ui/toolkit/CanvasScaler.h"
#include "platform/ui/toolkit/CompactLayout.h"
#include "platform/ui/toolkit/ContentSizeFitter.h"
#include "platform/ui/toolkit/PointerDragHandler.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/RectTransform.h"
#include "platform/ui/toolkit/ScrollRect.h"
#include "platform/ui/toolkit/Scrollbar.h"
#include "platform/ui/toolkit/SliderTrack.h"
#include "platform/ui/toolkit/ToggleMark.h"

#include <algorithm>
#include <unordered_map>

namespace refit {

namespace {
constexpr const char* DefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::int64_t TextCacheFrames = 120;

// The index fills the upper 32 bits and the generation the lower: index 3 with generation 2 gives
// 0x300000002.
std::uint64_t handleKey(const EngineObject& o) {
    return (static_cast<std::uint64_t>(o.handleIndex()) << 32) | o.handleGeneration();
}

} // namespace

UiSystem::UiSystem(World& world) : world_(world), defaultFontPath_(DefaultFontPath) {
    // The input system gathers the frame's input before this system dispatches it: systems run
    // in the order they were made.
    Input::of(world);
}

UiSystem::~UiSystem() = default;

// Adding a view twice has no effect; a second entry would make each layout pass place its content
// twice.
void UiSystem::addScrollRect(ScrollRect& view) {
    for (auto& r : scrollRects_)
        if (r.get() == &view)
            return;
    scrollRects_.emplace_back(view);
}

void UiSystem::removeScrollRect(ScrollRect& view) {
    std::erase_if(scrollRects_, [&](const Ref<ScrollRect>& r) { return r.get() == &view; });
}

void UiSystem::shutdown() {
    scrollRects_.clear();
    elements_.clear();
    index_.clear();
    hovered_.clear();
    press_ = {};
    textCache_.clear();
}

// ---- Layout -----------------------------------------------------------------------------------

std::uint32_t UiSystem::kindsOf(const Component& c) const {
    // Gives one bit for each kind the component is, so a Text has both the text and the graphic
    // bit. Layout and drawing then test bits and cast statically. For a registered type the answer
    // is worked out once and kept in kinds_.
    const TypeInfo* type = c.typeInfo();
    if (!type) {
        // Not made through the registry: ask the slow way.
        std::uint32_t k = 0;
        k |= dynamic_cast<const RectTransform*>(&c) ? std::uint32_t(KindRect) : 0u;
        k |= dynamic_cast<const ContentSizeFitter*>(&c) ? std::uint32_t(KindFitter) : 0u;
        k |= dynamic_cast<const Text*>(&c) ? std::uint32_t(KindText) : 0u;
        k |= dynamic_cast<const RectMask*>(&c) ? std::uint32_t(KindMask) : 0u;
        k |= dynamic_cast<const Scrollbar*>(&c) ? std::uint32_t(KindScrollbar) : 0u;
        k |= dynamic_cast<const SliderTrack*>(&c) ? std::uint32_t(KindSliderTrack) : 0u;
        k |= dynamic_cast<const Canvas*>(&c) ? std::uint32_t(KindCanvas) : 0u;
        k |= dynamic_cast<const CanvasGroup*>(&c) ? std::uint32_t(KindGroup) : 0u;
        k |= dynamic_cast<const Graphic*>(&c) ? std::uint32_t(KindGraphic) : 0u;
        k |= dynamic_cast<const Image*>(&c) ? std::uint32_t(KindImage) : 0u;
        k |= dynamic_cast<const RawImage*>(&c) ? std::uint32_t(KindRawImage) : 0u;
        k |= dynamic_cast<const ToggleMark*>(&c) ? std::uint32_t(KindToggleMark) : 0u;
        k |= dynamic_cast<const CompactLayout*>(&c) ? std::uint32_t(KindCompact) : 0u;
        return k;
    }
    auto it = kinds_.find(type);
    if (it != kinds_.end())
        return it->second;
    TypeRegistry& r = TypeRegistry::instance();
    std::uint32_t k = 0;
    k |= type->isA(r.add<RectTransform>()) ? std::uint32_t(KindRect) : 0u;
    k |= type->isA(r.add<ContentSizeFitter>()) ? std::uint32_t(KindFitter) : 0u;
    k |= type->isA(r.add<Text>()) ? std::uint32_t(KindText) : 0u;
    k |= type->isA(r.add<RectMask>()) ? std::uint32_t(KindMask) : 0u;
    k |= type->isA(r.add<Scrollbar>()) ? std::uint32_t(KindScrollbar) : 0u;
    k |= type->isA(r.add<SliderTrack>()) ? std::uint32_t(KindSliderTrack) : 0u;
    k |= type->isA(r.add<Canvas>()) ? std::uint32_t(KindCanvas) : 0u;
    k |= type->isA(r.add<CanvasGroup>()) ? std::uint32_t(KindGroup) : 0u;
    k |= type->isA(r.add<Graphic>()) ? std::uint32_t(KindGraphic) : 0u;
    k |= type->isA(r.add<Image>()) ? std::uint32_t(KindImage) : 0u;
    k |= type->isA(r.add<RawImage>()) ? std::uint32_t(KindRawImage) : 0u;
    k |= type->isA(r.add<ToggleMark>()) ? std::uint32_t(KindToggleMark) : 0u;
    k |= type->isA(r.add<CompactLayout>()) ? std::uint32_t(KindCompact) : 0u;
    return kinds_[type] = k;
}

// Stops at the first canvas on each branch, even a disabled one; layoutObject then hides
// everything under it, and nested canvases are laid out as part of the outer tree.
void UiSystem::collectRoots(SceneObject& object, std::vector<Canvas*>& roots) {
    if (!object.activeInHierarchy() || object.isDestroying())
        return;
    for (auto& c : object.components())
        if (!c->isDestroying() && (kindsOf(*c) & KindCanvas)) {
            roots.push_back(static_cast<Canvas*>(c.get()));
            return; // canvases below belong to this one
        }
    for (std::size_t i = 0; i < object.childCount(); ++i)
        collectRoots(*object.children()[i], roots);
}

// Rebuilds elements_ and index_ from the live scene. Pointers to elements from before a call must
// not be kept across it.
void UiSystem::layout() {
    Vec2 screen = Input::of(world_).screenSize();
    std::vector<Canvas*> roots;
    for (Scene* scene : world_.allScenes())
        for (std::size_t i = 0; i < scene->roots().size(); ++i)
            collectRoots(*scene->roots()[i], roots);
    // Canvases with a higher sortOrder come later, so they are drawn on top and hit first. Equal
    // orders keep their scene order, which needs the stable sort.
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    scrollViews_.clear();
    std::erase_if(scrollRects_, [](const Ref<ScrollRect>& r) { return !r; });
    for (auto& ref : scrollRects_)
        if (ScrollRect* sr = ref.get(); sr && sr->isActiveAndEnabled())
            if (RectTransform* content = sr->content.get())
                scrollViews_[content].push_back(sr);
    // A second pass runs only when a scroll bar changed size after its handle was placed. The
    // limit of two keeps a layout that never settles from looping.
    for (int pass = 0; pass < 2; ++pass) {
        elements_.clear();
        index_.clear();
        layoutAgain_ = false;
        for (Canvas* c : roots) {
            // A scaled canvas is laid out in its own units and scaled up to the screen.
            float factor = 1;
            if (auto* scaler = c->sceneObject().getComponent<CanvasScaler>();
                scaler && scaler->enabled())
                factor = scaler->scaleFactor(screen, screenDpi);
            // With a 1920 pixel wide screen and factor 2 the canvas is 960 units wide and is
            // scaled by 2 back to the full screen.
            layoutObject(c->sceneObject(), {{0, 0}, screen / factor}, {0, 0}, {factor, factor},
                         Group{}, {}, false, true);
        }
        if (!layoutAgain_)
            break;
    }
}

// Lays out one object and then its children. Group and clip are passed by value, so what an object
// adds reaches its descendants but not its siblings. An object that returns early gets no element,
// and so neither it nor its children are drawn or hit.
void UiSystem::layoutObject(SceneObject& object, const UiRect& parentLocal, Vec2 parentOrigin,
                            Vec2 parentScale, Group group, UiRect clip, bool clipped, bool isRoot) {
    if (!object.activeInHierarchy() || object.isDestroying())
        return;
    RectTransform* rt = nullptr;
    ContentSizeFitter* fitter = nullptr;
    CompactLayout* compact = nullptr;
    Text* text = nullptr;
    bool masked = false, hasGraphic = false, ownHidden = false;
    Scrollbar* bar = nullptr;
    SliderTrack* track = nullptr;
    for (auto& comp : object.components()) {
        if (comp->isDestroying())
            continue;
        std::uint32_t k = kindsOf(*comp);
        if (!k)
            continue;
        Component* c = comp.get();
        if ((k & KindCanvas) && !c->enabled())
            return; // a canvas's switch hides everything below it
        if ((k & KindRect) && !rt)
            rt = static_cast<RectTransform*>(c);
        if ((k & KindFitter) && !fitter && c->enabled())
            fitter = static_cast<ContentSizeFitter*>(c);
        if ((k & KindCompact) && !compact && c->enabled() &&
            static_cast<CompactLayout*>(c)->appliesTo(parentLocal.size()))
            compact = static_cast<CompactLayout*>(c);
        if ((k & KindText) && !text)
            text = static_cast<Text*>(c);
        if ((k & KindMask) && c->enabled())
            masked = true;
        if ((k & KindScrollbar) && !bar)
            bar = static_cast<Scrollbar*>(c);
        if ((k & KindSliderTrack) && !track)
            track = static_cast<SliderTrack*>(c);
        if (k & KindGraphic)
            hasGraphic = true;
        if ((k & KindToggleMark) && c->enabled() && !static_cast<ToggleMark*>(c)->showing())
            ownHidden = true;
        if ((k & KindGroup) && c->enabled()) {
            auto* g = static_cast<CanvasGroup*>(c);
            if (g->ignoreParentGroups)
                group = Group{};
            // Alphas multiply down the tree: 0.5 inside 0.5 gives 0.25. The two flags can be
            // turned off by a group but not on again, unless it ignores its parents.
            group.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
            group.interactable = group.interactable && g->interactable;
            group.blocks = group.blocks && g->blocksRaycasts;
        }
    }
    // A root canvas fills the rectangle it is given, whatever its own RectTransform says.
    if (isRoot)
        rt = nullptr;

    UiRect local = parentLocal;
    Vec2 pivotPoint = parentLocal.center();
    Vec2 s(1);
    if (!isRoot)
        s = {object.localScale().x, object.localScale().y};
    if (rt) {
        if (fitter && text) {
            // The part of the size that comes from the anchors. It is taken off below because
            // sizeDelta is added to it: a text 120 wide over a span of 100 needs 20.
            Vec2 span = (rt->anchorMax - rt->anchorMin) * parentLocal.size();
            if (fitter->horizontalFit)
                if (Font* font = fontFor(*text)) {
                    TextLayout free = TextLayout::build(*font, text->text, text->fontSize, {0, 0},
                                                        text->alignment, false);
                    rt->sizeDelta.x = free.size.x - span.x;
                }
            // Comes after the horizontal fit, because the height depends on the width at which the
            // text wraps.
            if (fitter->verticalFit) {
                UiRect r = rt->computeRect(parentLocal);
                if (const TextLayout* l = textLayout(*text, r.size()))
                    rt->sizeDelta.y = l->size.y - span.y;
            }
        }
        // A scroll view's content: placed by its scroll view inside the viewport.
        auto views = scrollViews_.find(rt);
        if (views != scrollViews_.end())
            for (ScrollRect* sr : views->second) {
                auto sizeOf = [](const Ref<Scrollbar>& b) { return b ? b->size() : -1.0f; };
                float v = sizeOf(sr->verticalScrollbar), h = sizeOf(sr->horizontalScrollbar);
                sr->placeContent(*rt, parentLocal);
                // A bar already in index_ had its handle placed with the old size in this pass, so
                // it needs another pass. A bar reached later picks up the new size by itself.
                auto visited = [&](const Ref<Scrollbar>& b) {
                    return b && index_.count(&b->sceneObject()) > 0;
                };
                if ((v != sizeOf(sr->verticalScrollbar) && visited(sr->verticalScrollbar)) ||
                    (h != sizeOf(sr->horizontalScrollbar) && visited(sr->horizontalScrollbar)))
                    layoutAgain_ = true;
            }
        // A compact layout replaces the rectangle, except where a fitter or a scroll view already
        // decides it.
        if (compact && !fitter && views == scrollViews_.end()) {
            local = compact->computeRect(parentLocal);
            pivotPoint = local.min + local.size() * compact->pivot;
        } else {
            local = rt->computeRect(parentLocal);
            pivotPoint = local.min + local.size() * rt->pivot;
        }
    }
    // A local point p lands at origin + scale * p, with the pivot held still. With pivot 100, own
    // scale 0.5 and an unscaled parent at 0, the origin is 50 and the pivot stays at 50 + 0.5 *
    // 100 = 100.
    Vec2 origin = parentOrigin + parentScale * (pivotPoint - s * pivotPoint);
    Vec2 scale = parentScale * s;
    Vec2 a = origin + scale * local.min, b = origin + scale * local.max;
    // A negative scale swaps the corners, so they are sorted again.
    UiRect screen{glm::min(a, b), glm::max(a, b)};
    if (rt) {
        rt->rect_ = local;
        rt->screenRect_ = screen;
    }

    // The clip is narrowed before the element is stored, so a mask cuts its own graphics as well
    // as those below it.
    if (masked) {
        clip = clipped ? clip.intersect(screen) : screen;
        clipped = true;
    }
    // The anchors must be set before the children are laid out, so that a handle or fill below
    // this object uses them in the same pass.
    if (bar)
        bar->placeHandle();
    if (track)
        track->placeParts();

    index_[&object] = elements_.size();
    elements_.push_back({&object, Ref<SceneObject>(object), local, origin, scale, screen, clip,
                         clipped, group.alpha, group.interactable, group.blocks, hasGraphic,
                         ownHidden});
    for (std::size_t i = 0; i < object.childCount(); ++i)
        layoutObject(*object.children()[i], local, origin, scale, group, clip, clipped, false);
}

const UiSystem::Element* UiSystem::elementOf(const SceneObject& object) const {
    auto it = index_.find(&object);
    if (it == index_.end())
        return nullptr;
    const Element& e = elements_[it->second];
    // A new object can have the address of a destroyed one, so the reference must still lead to
    // this very object.
    return e.ref.get() == &object ? &e : nullptr;
}

UiRect UiSystem::screenRectOf(const SceneObject& object) const {
    const Element* e = elementOf(object);
    return e ? e->screen : UiRect{};
}

float UiSystem::alphaOf(const SceneObject& object) const {
    const Element* e = elementOf(object);
    return e ? e->alpha : 0;
}

SceneObject* UiSystem::raycast(Vec2 point) const {
    // Goes backwards through the drawing order, so what is drawn last is hit first.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        const Element& e = *it;
        if (!e.blocks || !e.hasGraphic || !e.screen.contains(point) ||
            (e.clipped && !e.clip.contains(point)))
            continue;
        // The element may be older than the object's present state, since a handler can have
        // changed it after the layout, so this is asked of the object itself.
        SceneObject* o = e.ref.get();
        if (!o || o->isDestroying() || !o->activeInHierarchy())
            continue;
        for (auto& c : o->components())
            if (!c->isDestroying() && (kindsOf(*c) & KindGraphic)) {
                auto* g = static_cast<Graphic*>(c.get());
                if (g->raycastTarget && g->isActiveAndEnabled())
                    return o;
            }
    }
    return nullptr;
}

// ---- Event dispatch ---------------------------------------------------------------------------

bool UiSystem::elementInteractable(const SceneObject& object) const {
    const Element* e = elementOf(object);
    return e && e->interactable;
}

// Returns the nearest button or toggle even when it is disabled, so a disabled control does not
// pass its press to one further up. Whether it may act is decided on release.
Component* UiSystem::findControl(SceneObject* from) const {
    for (SceneObject* o = from; o && elementOf(*o); o = o->parent())
        for (auto& c : o->components()) {
            if (c->isDestroying())
                continue;
            if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Toggle*>(c.get()))
                return c.get();
        }
    return nullptr;
}

PointerDragHandler* UiSystem::dragHandler(Component* c) const {
    return c ? dynamic_cast<PointerDragHandler*>(c) : nullptr;
}

Component* UiSystem::findDragger(SceneObject* from) const {
    for (SceneObject* o = from; o && elementOf(*o); o = o->parent())
        for (auto& c : o->components()) {
            Component* comp = c.get();
            if (comp->isDestroying() || !comp->isActiveAndEnabled())
                continue;
            if (auto* slider = dynamic_cast<Slider*>(comp)) {
                // With a SliderTrack on the same object the track takes the drag, so the slider is
                // passed over.
                if (!o->getComponent<SliderTrack>() && slider->interactable &&
                    elementInteractable(*o))
                    return comp;
                continue;
            }
            if (PointerDragHandler* h = dragHandler(comp)) {
                // Only controls obey the group's interactable flag; a scroll view in a disabled
                // group is not stopped by it here.
                if (dynamic_cast<Selectable*>(comp) || dynamic_cast<SliderTrack*>(comp))
                    if (!elementInteractable(*o))
                        continue;
                if (h->acceptsDrag())
                    return comp;
            }
        }
    return nullptr;
}

void UiSystem::updateHover(Vec2 point) {
    std::vector<SceneObject*> chain;
    // The hit object and its ancestors all count as hovered, so moving between two children of a
    // panel does not make the panel exit and enter.
    for (SceneObject* o = raycast(point); o && elementOf(*o); o = o->parent())
        chain.push_back(o);
    auto inChain = [&](SceneObject* o) {
        return std::find(chain.begin(), chain.end(), o) != chain.end();
    };
    std::vector<Ref<SceneObject>> previous;
    // hovered_ holds the new chain before any handler runs. Exits are sent before enters, and
    // enters go from the outermost object inwards.
    previous.swap(hovered_);
    for (SceneObject* o : chain)
        hovered_.emplace_back(o);
    for (auto& ref : previous)
        if (SceneObject* o = ref.get(); o && !inChain(o))
            o->sendToComponents("onPointerExited", [](Component& c) { c.onPointerExited(); });
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        bool was = std::any_of(previous.begin(), previous.end(),
                               [&](const Ref<SceneObject>& r) { return r.get() == *it; });
        if (!was)
            (*it)->sendToComponents("onPointerEntered", [](Component& c) { c.onPointerEntered(); });
    }
}

// The argument what is 0 for begin, 1 for drag and 2 for end, and also picks the name in the error
// report. An exception from a handler is reported here and does not stop the other events.
void UiSystem::dragEvent(Component* dragger, int what, Vec2 point, Vec2 delta) {
    PointerEventData event{point, delta, press_.pressPosition};
    std::string name = dragger->typeName();
    try {
        if (auto* slider = dynamic_cast<Slider*>(dragger)) {
            // A bare slider: dragged left to right along its own rectangle.
            UiRect track = screenRectOf(slider->sceneObject());
            slider->setNormalizedValue(std::clamp(
                SliderTrack::fraction(track, SliderDirection::LeftToRight, point), 0.0f, 1.0f));
            return;
        }
        PointerDragHandler* h = dragHandler(dragger);
        if (!h)
            return;
        if (what == 0)
            h->onBeginDrag(event);
        else if (what == 1)
            h->onDrag(event);
        else
            h->onEndDrag(event);
    } catch (...) {
        static constexpr const char* names[] = {".onBeginDrag", ".onDrag", ".onEndDrag"};
        reportError(name + names[what], std::current_exception());
    }
}

void UiSystem::pointerDown(Vec2 point) {
    // A second press without a release between (mouse and touch together): the first drag ends
    // here, so that its handler does not stay in a drag for ever.
    if (press_.active && press_.dragging)
        if (Component* dragger = press_.dragger.get())
            dragEvent(dragger, 2, press_.lastPosition, {0, 0});
    updateHover(point);
    press_ = Press{};
    press_.active = true;
    press_.pressPosition = press_.lastPosition = point;
    SceneObject* hit = raycast(point);
    if (!hit)
        return;
    press_.object = hit;
    // One press can have two targets: a button inside a scroll view is the control while the view
    // is the dragger, and the distance moved decides between them.
    Component* control = findControl(hit);
    Component* dragger = findDragger(hit);
    press_.control = control;
    press_.dragger = dragger;
    press_.eligibleForClick = control != nullptr;
    bool fromPress = dynamic_cast<Slider*>(dragger) ||
                     (dragHandler(dragger) && dragHandler(dragger)->dragsFromPress());
    if (dragger && fromPress) {
        press_.dragging = true;
        // A drag that starts at once rules out the click, unless the same component handles both.
        if (dragger != control)
            press_.eligibleForClick = false;
        dragEvent(dragger, 0, point, {0, 0});
        // Later events of the same frame are tested against elements_, so it has to show what the
        // handler moved.
        layout();
    }
}

void UiSystem::pointerMove(Vec2 point) {
    updateHover(point);
    if (!press_.active)
        return;
    Vec2 delta = point - press_.lastPosition;
    press_.lastPosition = point;
    Component* dragger = press_.dragger.get();
    if (!dragger)
        return;
    if (press_.dragging) {
        dragEvent(dragger, 1, point, delta);
    } else if (glm::length(point - press_.pressPosition) >= dragThreshold) {
        press_.dragging = true;
        if (dragger != press_.control.get())
            press_.eligibleForClick = false;
        dragEvent(dragger, 0, point, {0, 0});
        // The first drag carries the whole way from the press, so no movement is lost: pressed at
        // 100, still short of the threshold at 104 and past it at 112, the delta is 12 and not 8.
        dragEvent(dragger, 1, point, point - press_.pressPosition);
        layout();
    }
}

void UiSystem::pointerUp(Vec2 point) {
    if (!press_.active) {
        updateHover(point);
        return;
    }
    // A release away from the last position counts as a move first, so the drag, or the threshold,
    // sees the final point.
    if (point != press_.lastPosition)
        pointerMove(point);
    else
        updateHover(point);
    // The press is copied and cleared before the end of the drag and the click are sent, so those
    // handlers find no press in progress.
    Press press = press_;
    press_ = Press{};
    if (press.dragging)
        if (Component* dragger = press.dragger.get()) {
            dragEvent(dragger, 2, point, {0, 0});
            layout();
        }
    Component* control = press.control.get();
    if (!press.eligibleForClick || !control)
        return;
    // A click needs the release to land on the control that was pressed; the hit test is done anew
    // because the end of a drag may have moved it.
    SceneObject* hit = raycast(point);
    if (!hit || findControl(hit) != control || !elementInteractable(control->sceneObject()))
        return;
    if (auto* button = dynamic_cast<Button*>(control)) {
        guarded("Button.Click", [&] { button->Click(); });
    } else if (auto* toggle = dynamic_cast<Toggle*>(control)) {
        if (toggle->interactable && toggle->isActiveAndEnabled())
            guarded("Toggle.Toggled", [&] { toggle->Toggled(); });
    }
    layout();
}

void UiSystem::scroll(float steps, Vec2 point) {
    // Goes to the nearest handler that accepts it and stops there, even if that handler has no
    // room left to move.
    for (SceneObject* o = raycast(point); o && elementOf(*o); o = o->parent())
        for (auto& c : o->components())
            if (PointerDragHandler* h = dragHandler(c.get());
                h && c->isActiveAndEnabled() && h->acceptsDrag()) {
                guarded(c->typeName() + ".onScroll", [&] { h->onScroll(steps); });
                return;
            }
}

void UiSystem::input() {
    Input& in = Input::of(world_);
    layout();
    const auto& events = in.pointerEvents();
    for (const PointerEvent& e : events) {
        switch (e.kind) {
        case PointerEvent::Kind::Down:
            // Only button 0 presses and clicks; moves count whatever the button.
            if (e.button == 0)
                pointerDown(e.position);
            break;
        case PointerEvent::Kind::Move:
            pointerMove(e.position);
            break;
        case PointerEvent::Kind::Up:
            if (e.button == 0)
                pointerUp(e.position);
            break;
        }
    }
    // The UI may have moved under a pointer that stood still.
    if (events.empty())
        updateHover(in.pointerPosition());
    if (float wheel = in.axis("Mouse ScrollWheel"); wheel != 0)
        scroll(wheel, in.pointerPosition());
    pointerOverUi_ = raycast(in.pointerPosition()) != nullptr;
}

// ---- Texts ------------------------------------------------------------------------------------

void UiSystem::setDefaultFontPath(std::string path) {
    defaultFontPath_ = std::move(path);
    defaultFont_.reset();
    defaultFontFailed_ = false;
    // Cached layouts point to the font just released. A new font could get the same address, and
    // the comparison in textLayout would then take them as current.
    textCache_.clear();
}

Font* UiSystem::fontFor(const Text& text) {
    // A font that failed once is not tried again, so the error is logged once per font and the
    // text goes on with the default font.
    if (!text.font.empty() && !failedFonts_.count(text.font)) {
        auto it = fonts_.find(text.font);
        if (it != fonts_.end())
            return it->second.get();
        try {
            auto font = Font::load(world_.assets().resolve(text.font));
            Font* raw = font.get();
            fonts_.emplace(text.font, std::move(font));
            return raw;
        } catch (const std::exception& e) {
            failedFonts_[text.font] = true;
            logError("UiSystem: the font \"{}\" of the text on \"{}\" cannot be used: {}; the "
                     "default font is used instead",
                     text.font, objectPath(text.sceneObject()), e.what());
        }
    }
    if (!defaultFont_ && !defaultFontFailed_) {
        try {
            defaultFont_ = Font::load(defaultFontPath_);
        } catch (const std::exception& e) {
            defaultFontFailed_ = true;
            logError("UiSystem: the default font cannot be used: {}; texts are not drawn",
                     e.what());
        }
    }
    return defaultFont_.get();
}

const TextLayout* UiSystem::textLayout(const Text& text, Vec2 box) {
    Font* font = fontFor(text);
    if (!font)
        return nullptr;
    // There is one entry per text, rebuilt when any input of the layout differs. The returned
    // pointer leads into the cache, so it holds until the entry is rebuilt or dropped.
    CachedText& c = textCache_[handleKey(text)];
    int alignment = static_cast<int>(text.alignment);
    if (c.font != font || c.text != text.text || c.fontSize != text.fontSize ||
        c.alignment != alignment || c.wrap != text.wrap || c.box != box) {
        c.font = font;
        c.text = text.text;
        c.fontSize = text.fontSize;
        c.alignment = alignment;
        c.wrap = text.wrap;
        c.box = box;
        c.layout =
            TextLayout::build(*font, text.text, text.fontSize, box, text.alignment, text.wrap);
    }
    c.usedFrame = world_.frameCount();
    return &c.layout;
}

// ---- Drawing ----------------------------------------------------------------------------------

void UiSystem::appendQuads(const Element& e, UiDrawList& out) {
    if (e.clipped && e.clip.empty())
        return;
    UiRect visible = e.clipped ? e.screen.intersect(e.clip) : e.screen;
    // Leaves out quads that lie wholly outside the clip; the ones partly inside carry the clip
    // rectangle with them.
    auto finish = [&](UiQuad& q) {
        if (e.clipped) {
            if (q.max.x <= e.clip.min.x || q.min.x >= e.clip.max.x || q.max.y <= e.clip.min.y ||
                q.min.y >= e.clip.max.y)
                return;
            q.clipMin = e.clip.min;
            q.clipMax = e.clip.max;
        }
        out.quads.push_back(std::move(q));
    };
    for (auto& comp : e.object->components()) {
        if (comp->isDestroying())
            continue;
        std::uint32_t kinds = kindsOf(*comp);
        if (!(kinds & KindGraphic))
            continue;
        auto* g = static_cast<Graphic*>(comp.get());
        if (!g->isActiveAndEnabled())
            continue;
        Rgba color = g->color();
        color.a *= e.alpha;
        if (color.a <= 0)
            continue;
        if (kinds & KindText) {
            auto* text = static_cast<Text*>(g);
            if (text->text.empty())
                continue;
            const TextLayout* layout = textLayout(*text, e.local.size());
            Font* font = fontFor(*text);
            if (!layout || !font)
                continue;
            for (const auto& glyph : layout->glyphs) {
                UiQuad q;
                // Glyph positions count from the box's top left in the canvas's units, so the
                // box's corner is added before scaling.
                Vec2 a = e.origin + e.scale * (e.local.min + glyph.min);
                Vec2 b = e.origin + e.scale * (e.local.min + glyph.max);
                q.min = glm::min(a, b);
                q.max = glm::max(a, b);
                q.uvMin = glyph.uvMin;
                q.uvMax = glyph.uvMax;
                q.color = color;
                q.texture = font->pages()[static_cast<std::size_t>(glyph.page)];
                q.alphaTexture = true;
                finish(q);
            }
            continue;
        }
        // Tested after the text branch, because glyphs may overflow their box and be visible while
        // the box itself is not.
        if (visible.empty())
            continue;
        UiQuad q;
        q.min = e.screen.min;
        q.max = e.screen.max;
        q.color = color;
        if (kinds & KindRawImage)
            q.texture = static_cast<RawImage*>(g)->texture;
        else if (kinds & KindImage)
            q.texture = static_cast<Image*>(g)->sprite;
        else
            continue; // a bare Graphic is a hit area only
        finish(q);
    }
}

void UiSystem::buildDrawList() {
    layout();
    UiDrawList& out = Graphics::of(world_).uiDrawList();
    out.clear();
    for (const Element& e : elements_)
        if (e.hasGraphic && !e.ownHidden)
            appendQuads(e, out);
    drawListFrame_ = world_.frameCount();
    // Dropped after drawing, when the texts shown in this frame are marked as used. A text last
    // used in frame 100 goes in frame 221, when its age of 121 is above the limit.
    std::erase_if(textCache_, [&](const auto& kv) {
        return world_.frameCount() - kv.second.usedFrame > TextCacheFrames;
    });
}

UiDrawList& UiSystem::drawList() {
    // The first caller in a frame builds the list, and later callers in that frame get the same
    // one without changes made since.
    if (drawListFrame_ != world_.frameCount())
        buildDrawList();
    return Graphics::of(world_).uiDrawList();
}

void UiSystem::render() {
    drawList();
}

UiDrawList& uiDrawList(World& world) {
    return UiSystem::of(world).drawList();
}

} // namespace refit
