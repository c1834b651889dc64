#pragma once
// The exhibit's scene on one screen of the tablets and phones it is shown on, driven as a visitor
// drives it (taps through the pointer), with what the layout tests look at: rectangles on the
// screen, what shows of them inside their masks, and every graphic the visitor sees now.

#include "support/TestWorld.h"

#include "RegisterAll.h"
#include "platform/ar/TrackedTarget.h"
#include "platform/assets/AssetStore.h"
#include "platform/input/Input.h"
#include "platform/render/Graphics.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/Value.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/toolkit/CanvasScaler.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/UiSystem.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace refit::test {

struct ExhibitScreenSize {
    int width, height;
    float dpi; // 0: not reported, as headless (taken for a tablet)
};

// The five screens: three tablets, a phone held sideways and upright.
inline const ExhibitScreenSize kExhibitScreens[] = {
    {1280, 720, 0}, {1024, 768, 0}, {720, 1280, 160}, {2340, 1080, 400}, {1080, 2340, 400}};

inline std::string screenName(const ExhibitScreenSize& s) {
    return s.dpi > 0 ? fmt::format("{}x{}at{}dpi", s.width, s.height, s.dpi)
                     : fmt::format("{}x{}", s.width, s.height);
}

inline std::string showRect(const UiRect& r) {
    return fmt::format("[{}, {} .. {}, {}]", r.min.x, r.min.y, r.max.x, r.max.y);
}

class ExhibitScreenTest : public WorldTest,
                          public ::testing::WithParamInterface<ExhibitScreenSize> {
protected:
    ExhibitScreenTest() {
        registerAll();
        world->setProject(SceneFile::loadProject(world->assets()));
        Graphics::of(*world).setScreenSize(GetParam().width, GetParam().height);
        screen_ = {static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
        Input::of(*world).setScreenSize(screen_);
        UiSystem::of(*world).screenDpi = GetParam().dpi;
    }
    void wait(double seconds) {
        for (double t = 0; t < seconds; t += 0.1)
            step(0.1f);
    }
    // The exhibit opened in a language, its card found and the interface faded in.
    void openExhibitFound(const char* language) {
        world->assets().setLanguage(language);
        world->loadScene("scenes/exhibit.json");
        wait(0.5);
        object("Image Target").getComponent<TrackedTarget>()->setStatus(TrackingStatus::Tracked);
        wait(1);
    }
    SceneObject& object(const std::string& path) {
        SceneObject* o = world->findObject(path);
        if (!o)
            throw std::runtime_error("no object " + path);
        return *o;
    }
    UiRect rectOf(const std::string& path) {
        return UiSystem::of(*world).screenRectOf(object(path));
    }
    // A tap at the element's centre: down a frame, up a frame.
    void tap(const std::string& path) {
        Vec2 p = rectOf(path).center();
        Input& input = Input::of(*world);
        input.pointerMove(p);
        input.pointerDown(p);
        step(0.1f);
        input.pointerUp(p);
        step(0.1f);
    }
    static bool inside(const SceneObject& o, const SceneObject& ancestor) {
        for (const SceneObject* p = &o; p; p = p->parent())
            if (p == &ancestor)
                return true;
        return false;
    }
    // A fingertip: 48 units of the canvas scaled to the screen's density, in screen pixels.
    float finger() {
        auto* scaler = object("UI").getComponent<CanvasScaler>();
        if (!scaler)
            throw std::runtime_error("UI has no CanvasScaler");
        return 48 * scaler->scaleFactor(screen_, GetParam().dpi);
    }
    // What of an object lies inside its masks (not cut by the screen).
    UiRect maskedRect(const SceneObject& o) {
        UiSystem& ui = UiSystem::of(*world);
        UiRect r = ui.screenRectOf(o);
        for (const SceneObject* p = o.parent(); p; p = p->parent())
            if (auto* m = p->getComponent<RectMask>(); m && m->enabled())
                r = r.intersect(ui.screenRectOf(*p));
        return r;
    }
    // What the visitor sees of an object: its rectangle inside its masks and the screen.
    UiRect visibleRect(const SceneObject& o) { return maskedRect(o).intersect({{0, 0}, screen_}); }
    // Every graphic of the interface that shows now (not faded out, inside its masks), in the
    // order they are drawn, leaving out whole-screen layers (the fade) and empty texts, which
    // draw nothing one can see.
    void visibleGraphics(const SceneObject& o, std::vector<std::pair<std::string, UiRect>>& out) {
        if (!o.activeInHierarchy())
            return;
        UiSystem& ui = UiSystem::of(*world);
        auto* g = o.getComponent<Graphic>();
        if (g && g->isActiveAndEnabled() && g->color().a > 0.05f && ui.alphaOf(o) > 0.05f) {
            const auto* text = dynamic_cast<const Text*>(g);
            UiRect r = visibleRect(o);
            bool wholeScreen = r.size().x >= screen_.x && r.size().y >= screen_.y;
            if (!r.empty() && !wholeScreen && (!text || !text->text.empty()))
                out.emplace_back(objectPath(o), r);
        }
        for (const auto& child : o.children())
            visibleGraphics(*child, out);
    }

    Vec2 screen_{0};
};

} // namespace refit::test
