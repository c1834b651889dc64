// The UI's frame cost at 1280x720: a screen of about 200 elements (panels with an image, a
// label and a button) laid out, hit-tested under a moving pointer and turned into the draw list
// each frame; the parts on their own; and a 103-row carousel scrolled across its rows.

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/scene/World.h"
#include "platform/scroll/RegisterScroll.h"
#include "platform/scroll/ScrollListOf.h"
#include "platform/scroll/ScrollPositionController.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/toolkit/CanvasGroup.h"
#include "platform/ui/toolkit/RectTransform.h"
#include "platform/ui/toolkit/UiSystem.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace refit {
namespace {

struct Row {
    std::string label;
};
struct RowContext {};

// One row of the carousel. Its content and its place are set by separate calls, so a cell can move
// without its text being touched.
class BenchCell : public ScrollCellOf<Row, RowContext> {
    REFIT_TYPE(BenchCell, ScrollCell)
public:
    Ref<Text> label;
    void UpdateContent(const Row& row) override {
        if (Text* t = label.get())
            t->text = row.label;
    }
    void UpdatePosition(float position) override {
        // Maps position 0 to 1 onto -300 to 300, the height of the view, with 0.5 in the middle. A
        // step of 0.1, the list's cell interval, moves 60 px, exactly one cell height, so rows
        // touch without overlapping.
        if (auto* r = getComponent<RectTransform>())
            r->anchoredPosition = {0, (position - 0.5f) * 600};
    }
};
void BenchCell::bind(TypeBuilder<BenchCell>& t) {
    t.field("label", &BenchCell::label);
}

class BenchList : public ScrollListOf<Row, RowContext> {
    REFIT_TYPE(BenchList, ScrollList)
};
void BenchList::bind(TypeBuilder<BenchList>&) {}

// Anchors and pivot share one corner, so pos is the offset from the parent's same corner and
// sizeDelta is the full size, whatever the parent measures.
RectTransform& place(SceneObject& o, Vec2 pos, Vec2 size) {
    auto& r = o.addComponent<RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    return r;
}

// A fresh world for each benchmark run. The type registry is shared by the process, so these
// registrations are repeated on it every time, and they come before any object is made.
struct UiWorld {
    std::unique_ptr<World> world;
    Scene* scene = nullptr;
    UiWorld() {
        registerPlatform(TypeRegistry::instance());
        registerScroll(TypeRegistry::instance());
        TypeRegistry::instance().add<BenchCell>();
        TypeRegistry::instance().add<BenchList>();
        Log::instance().setEcho(false);
        world = std::make_unique<World>();
        scene = &world->createScene("Bench");
        Input::of(*world).setScreenSize({1280, 720});
        UiSystem::of(*world);
    }
};

// 50 panels of 4 elements: the panel image, its label, a button and the button's icon.
void buildScreen(UiWorld& w) {
    SceneObject& canvas = w.scene->createObject("Canvas");
    canvas.addComponent<Canvas>();
    canvas.addComponent<CanvasGroup>();
    for (int i = 0; i < 50; ++i) {
        // Ten columns of 128 and five rows of 144 fill 1280x720 exactly. Panel 37 is in column 7,
        // row 3, at (896, 432); its 120x136 size leaves a gap of 8 px to the next.
        Vec2 at(static_cast<float>((i % 10) * 128), static_cast<float>((i / 10) * 144));
        SceneObject& panel = w.scene->createObject("Panel" + std::to_string(i), &canvas);
        place(panel, at, {120, 136});
        panel.addComponent<Image>().setColor({0.2f, 0.2f, 0.2f, 0.8f});
        SceneObject& label = w.scene->createObject("Label", &panel);
        place(label, {4, 4}, {112, 40});
        Text& text = label.addComponent<Text>();
        text.text = "Piece " + std::to_string(i) + ": flake removed early";
        text.fontSize = 14;
        // Labels and icons take no part in hit tests, which leaves the 50 panel images and the 50
        // buttons as targets.
        text.raycastTarget = false;
        SceneObject& button = w.scene->createObject("Button", &panel);
        place(button, {4, 90}, {112, 40});
        button.addComponent<Image>();
        button.addComponent<Button>();
        SceneObject& icon = w.scene->createObject("Icon", &button);
        place(icon, {4, 4}, {32, 32});
        icon.addComponent<Image>().raycastTarget = false;
    }
}

void UiFrame(benchmark::State& state) {
    UiWorld w;
    buildScreen(w);
    Input& in = Input::of(*w.world);
    // One step before the loop keeps the first layout of the new screen out of the measured time.
    w.world->step(1.0f / 60);
    float x = 0;
    for (auto _ : state) {
        // Moves the pointer 7 px a frame and starts again at 0 after passing 1270, so it keeps
        // entering and leaving panels instead of resting on one.
        x = x > 1270 ? 0 : x + 7;
        in.pointerMove({x, 300});
        w.world->step(1.0f / 60);
        benchmark::DoNotOptimize(uiDrawList(*w.world).quads.size());
    }
    // Reported beside the time, so a change in speed can be told from a change in what is drawn.
    state.counters["quads"] = static_cast<double>(uiDrawList(*w.world).quads.size());
}
BENCHMARK(UiFrame)->Name("Ui/Frame/200");

void UiLayout(benchmark::State& state) {
    UiWorld w;
    buildScreen(w);
    w.world->step(1.0f / 60);
    UiSystem& ui = UiSystem::of(*w.world);
    // Nothing changes between calls: this is the cost of laying out a screen that stands still.
    for (auto _ : state)
        ui.layout();
}
BENCHMARK(UiLayout)->Name("Ui/Layout/200");

void UiRaycast(benchmark::State& state) {
    UiWorld w;
    buildScreen(w);
    w.world->step(1.0f / 60);
    UiSystem& ui = UiSystem::of(*w.world);
    float x = 0;
    for (auto _ : state) {
        x = x > 1270 ? 0 : x + 7;
        // The ray goes along a diagonal, from y = 700 at x = 0 to y = 63 at x = 1274, so it
        // crosses all the rows of panels and not just one.
        benchmark::DoNotOptimize(ui.raycast({x, 700 - x / 2}));
    }
}
BENCHMARK(UiRaycast)->Name("Ui/Raycast/200");

void UiDrawListBuild(benchmark::State& state) {
    UiWorld w;
    buildScreen(w);
    w.world->step(1.0f / 60);
    UiSystem& ui = UiSystem::of(*w.world);
    for (auto _ : state)
        ui.buildDrawList();
}
BENCHMARK(UiDrawListBuild)->Name("Ui/DrawList/200");

// A vertical carousel of 103 rows, scrolled by a third of a row each frame, wrapping around.
void CarouselScroll(benchmark::State& state) {
    UiWorld w;
    SceneObject& canvas = w.scene->createObject("Canvas");
    canvas.addComponent<Canvas>();
    SceneObject& view = w.scene->createObject("View", &canvas);
    place(view, {400, 60}, {300, 600});
    view.addComponent<Image>();
    auto& controller = view.addComponent<ScrollPositionController>();
    auto& list = view.addComponent<BenchList>();
    SceneObject& templ = w.scene->createObject("Cell", &view);
    place(templ, {0, 0}, {300, 60});
    templ.addComponent<Image>();
    SceneObject& label = w.scene->createObject("Label", &templ);
    place(label, {8, 8}, {280, 44});
    auto& cell = templ.addComponent<BenchCell>();
    cell.label = &label.addComponent<Text>();
    // Switched off once it is complete, so that the template does not show as a row of its own.
    templ.setActive(false);
    list.cellTemplate = &templ;
    list.cellInterval = 0.1f;
    list.loop = true;
    // Links the two halves: the controller holds the position and the list places its cells from
    // it. The list is captured by reference and belongs to the world, which outlives the loop.
    controller.onPositionChanged.addListener([&list](float p) { list.UpdatePosition(p); });
    std::vector<Row> rows;
    for (int i = 0; i < 103; ++i)
        rows.push_back({"Flake " + std::to_string(i)});
    list.updateContents(rows, controller);
    w.world->step(1.0f / 60);
    float p = 0;
    for (auto _ : state) {
        // Row 103 is passed after 295 frames, from where on the loop setting of the list is needed
        // to keep rows in view.
        p += 0.35f;
        controller.SetPosition(p);
        w.world->step(1.0f / 60);
    }
    // Shows how many cells serve the 103 rows, the number that the cost of a frame depends on.
    state.counters["cells"] = static_cast<double>(list.cells().size());
}
BENCHMARK(CarouselScroll)->Name("Carousel/Scroll/103");

} // namespace
} // namespace refit

BENCHMARK_MAIN();
