#include "platform/ui/toolkit/ViewArea.h"

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/RectTransform.h"
#include "platform/ui/toolkit/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace refit {

namespace {

bool usable(float v) {
    return std::isfinite(v) && v > 0;
}

// The area of the largest picture of this aspect inside a w × h rectangle.
float pictureArea(float w, float h, float aspect) {
    float fw = std::min(w, h * aspect);
    return fw * fw / aspect;
}

// Faded-out controls (a group's alpha on its way to 0) no longer hide anything.
constexpr float VisibleAlpha = 0.02f;

} // namespace

UiRect largestFreeRect(Vec2 screen, const std::vector<UiRect>& obstacles, float aspect) {
    if (!usable(screen.x) || !usable(screen.y))
        return {};
    if (!usable(aspect))
        aspect = screen.x / screen.y;
    const UiRect whole{{0, 0}, screen};
    std::vector<UiRect> blocks;
    std::vector<float> xs{0, screen.x}, ys{0, screen.y};
    for (const UiRect& o : obstacles) {
        UiRect r = o.intersect(whole);
        if (!std::isfinite(r.min.x) || !std::isfinite(r.min.y) || !std::isfinite(r.max.x) ||
            !std::isfinite(r.max.y) || r.empty())
            continue;
        blocks.push_back(r);
        xs.insert(xs.end(), {r.min.x, r.max.x});
        ys.insert(ys.end(), {r.min.y, r.max.y});
    }
    auto unique = [](std::vector<float>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    unique(xs);
    unique(ys);
    // A grid of the obstacles' edges: each cell is wholly free or wholly covered. Row by row
    // from the top, each column's free height ending at the row's bottom makes a histogram whose
    // largest rectangles are the free rectangles resting on that row.
    const std::size_t columns = xs.size() - 1, rows = ys.size() - 1;
    std::vector<float> height(columns + 1, 0);
    std::vector<std::size_t> stack;
    UiRect best;
    float bestPicture = 0, bestArea = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        const float cy = (ys[row] + ys[row + 1]) / 2, bottom = ys[row + 1];
        for (std::size_t c = 0; c < columns; ++c) {
            const Vec2 centre{(xs[c] + xs[c + 1]) / 2, cy};
            bool covered = std::any_of(blocks.begin(), blocks.end(),
                                       [&](const UiRect& b) { return b.contains(centre); });
            height[c] = covered ? 0 : height[c] + (ys[row + 1] - ys[row]);
        }
        stack.clear();
        for (std::size_t c = 0; c <= columns; ++c) {
            const float h = height[c]; // the last one is 0: everything left is closed
            while (!stack.empty() && height[stack.back()] >= h) {
                const float top = height[stack.back()];
                stack.pop_back();
                const float left = stack.empty() ? xs[0] : xs[stack.back() + 1];
                const float w = xs[c] - left;
                if (!(top > 0) || !(w > 0))
                    continue;
                const float picture = pictureArea(w, top, aspect), area = w * top;
                if (picture > bestPicture || (picture == bestPicture && area > bestArea)) {
                    bestPicture = picture;
                    bestArea = area;
                    best = {{left, bottom - top}, {xs[c], bottom}};
                }
            }
            stack.push_back(c);
        }
    }
    return best;
}

float shareShownIn(Vec2 screen, const UiRect& free, float aspect) {
    if (!usable(screen.x) || !usable(screen.y) || !usable(aspect) || free.empty())
        return 0;
    // The picture, one unit high, scaled to cover the screen; of its width and of its height,
    // the smaller part that the free rectangle shows.
    const float scale = std::max(screen.x / aspect, screen.y);
    const Vec2 size = free.intersect({{0, 0}, screen}).size();
    return std::clamp(std::min(size.x / (scale * aspect), size.y / scale), 0.0f, 1.0f);
}

bool viewIsFramed(Vec2 screen, const UiRect& free, float aspect, Vec2 minimumShare,
                  float minimumWholeShare) {
    if (!usable(screen.x) || !usable(screen.y) || free.empty())
        return false;
    if (!usable(aspect))
        aspect = screen.x / screen.y;
    if (shareShownIn(screen, {{0, 0}, screen}, aspect) < minimumWholeShare)
        return true;
    const Vec2 size = free.intersect({{0, 0}, screen}).size();
    return size.x / screen.x < minimumShare.x || size.y / screen.y < minimumShare.y;
}

ViewPlacement placeView(Vec2 screen, const UiRect& free, float aspect, bool framed) {
    ViewPlacement p;
    if (!usable(screen.x) || !usable(screen.y) || free.empty())
        return p;
    if (!usable(aspect))
        aspect = screen.x / screen.y;
    const Vec2 centre = free.center();
    if (!framed) {
        // Screen rows run down, the view's up.
        p.viewCentre = {centre.x / screen.x, 1 - centre.y / screen.y};
        return p;
    }
    const Vec2 size = free.size();
    const float w = std::min(size.x, size.y * aspect), h = w / aspect;
    p.rect = {(centre.x - w / 2) / screen.x, 1 - (centre.y + h / 2) / screen.y, w / screen.x,
              h / screen.y};
    p.framed = true;
    return p;
}

void ViewArea::bind(TypeBuilder<ViewArea>& t) {
    t.requiresComponent<Camera>();
    t.field("controls", &ViewArea::controls)
        .field("minimumShare", &ViewArea::minimumShare)
        .field("minimumWholeShare", &ViewArea::minimumWholeShare)
        .field("pictureAspect", &ViewArea::pictureAspect)
        .field("easeSeconds", &ViewArea::easeSeconds);
}

namespace {
// The rectangles of the visible graphics below a control that reach out of it (a carousel
// cell's tag beside the list), clipped to the screen and to the masks they are drawn through.
void collectOutreach(const SceneObject& object, const UiRect& control, const UiRect& clip,
                     const UiSystem& ui, std::vector<UiRect>& out) {
    for (const auto& child : object.children()) {
        if (!child->activeInHierarchy() || ui.alphaOf(*child) < VisibleAlpha)
            continue;
        const UiRect own = ui.screenRectOf(*child);
        const Graphic* graphic = child->getComponent<Graphic>();
        if (graphic && graphic->isActiveAndEnabled() && graphic->color().a >= VisibleAlpha) {
            UiRect r = own.intersect(clip);
            if (!r.empty() && r.intersect(control) != r)
                out.push_back(r);
        }
        const RectMask* mask = child->getComponent<RectMask>();
        collectOutreach(*child, control, mask && mask->enabled() ? clip.intersect(own) : clip, ui,
                        out);
    }
}
} // namespace

void ViewArea::onFrame() {
    Camera* camera = getComponent<Camera>();
    UiSystem* ui = world().findSystem<UiSystem>();
    if (!camera || !ui)
        return;
    const Vec2 screen = Input::of(world()).screenSize();
    const UiRect whole{{0, 0}, screen};
    std::vector<UiRect> rects, outreach;
    for (const Ref<RectTransform>& control : controls) {
        const RectTransform* rt = control.get();
        if (!rt || !rt->sceneObject().activeInHierarchy() ||
            ui->alphaOf(rt->sceneObject()) < VisibleAlpha)
            continue;
        UiRect r = ui->screenRectOf(rt->sceneObject()).intersect(whole);
        if (!r.empty())
            rects.push_back(r);
        const RectMask* mask = rt->sceneObject().getComponent<RectMask>();
        collectOutreach(rt->sceneObject(), r, mask && mask->enabled() ? r : whole, *ui, outreach);
    }
    const float aspect = usable(camera->pictureAspect) ? camera->pictureAspect : pictureAspect;
    if (!placed_ || rects != seen_ || outreach != seenOutreach_ || screen != seenScreen_ ||
        aspect != seenAspect_) {
        seen_ = std::move(rects);
        seenOutreach_ = std::move(outreach);
        seenScreen_ = screen;
        seenAspect_ = aspect;
        // The controls decide whether the whole-screen view leaves enough free; the view is then
        // placed clear of what reaches out of them too, as far as that leaves room.
        free_ = largestFreeRect(screen, seen_, aspect);
        const bool framed = viewIsFramed(screen, free_, aspect, minimumShare, minimumWholeShare);
        ViewPlacement next = placeView(screen, free_, aspect, framed);
        if (!seenOutreach_.empty()) {
            std::vector<UiRect> all = seen_;
            all.insert(all.end(), seenOutreach_.begin(), seenOutreach_.end());
            if (UiRect clear = largestFreeRect(screen, all, aspect); !clear.empty()) {
                free_ = clear;
                next = placeView(screen, free_, aspect, framed);
            }
        }
        if (!placed_ || next != to_) {
            from_ = placed_ ? now_ : next;
            to_ = next;
            progress_ = placed_ ? 0 : 1;
        }
        placed_ = true;
    }
    if (progress_ < 1) {
        const float seconds = usable(easeSeconds) ? easeSeconds : 0;
        progress_ = seconds > 0
                        ? std::min(1.0f, progress_ + world().time().unscaledDeltaTime / seconds)
                        : 1;
    }
    // Smoothstep: the view starts and settles gently.
    const float k = progress_ * progress_ * (3 - 2 * progress_);
    now_.rect = glm::mix(from_.rect, to_.rect, k);
    now_.viewCentre = glm::mix(from_.viewCentre, to_.viewCentre, k);
    now_.framed = to_.framed;
    apply(*camera, now_);
}

void ViewArea::apply(Camera& camera, const ViewPlacement& placement) {
    camera.rect = placement.rect;
    camera.viewCentre = placement.viewCentre;
}

} // namespace refit
