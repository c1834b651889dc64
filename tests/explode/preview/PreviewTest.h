#pragma once
// The exploded-view world with the piece preview: a specimen of cube pieces whose root carries
// the specimen's three gestures and its SpecimenRoot; a main camera that leaves the preview
// layer out; a "Preview" object with the PreviewSceneObject, its camera (drawn after the main
// one, the preview layer only) and a delete button.

#include "explode/ExplodeTest.h"
#include "explode/preview/PreviewSceneObject.h"
#include "explode/preview/RegisterExplodePreview.h"
#include "explode/preview/TriggerSpliterPreview.h"
#include "platform/gesture/DragToMove.h"
#include "platform/gesture/PinchToScale.h"
#include "platform/gesture/TwistToRotate.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "specimen/SpecimenRoot.h"

#include <cmath>

namespace refit::test {

class PreviewTest : public ExplodeTest {
protected:
    PreviewTest() {
        registerExplodePreview(TypeRegistry::instance());
        auto& main = createObject("Main Camera");
        main.setPosition({0, 0, -6});
        auto& mainCamera = main.addComponent<Camera>();
        mainCamera.isMain = true;
        mainCamera.cullingMask = ~(1 << PreviewSceneObject::PreviewLayer);

        spliter = &buildSpecimen({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
        spliter->doInitialSplitAnimation = false;
        root->addComponent<DragToMove>();
        root->addComponent<PinchToScale>();
        root->addComponent<TwistToRotate>();
        root->addComponent<SpecimenRoot>();

        previewObject = &createObject("Preview");
        previewObject->setPosition({5, 5, 5}); // the copy still goes to the world origin
        cameraObject = &createObject("Preview Camera Rig", previewObject);
        auto& lens = createObject("Lens", cameraObject);
        lens.setPosition({0, 0, -3});
        auto& camera = lens.addComponent<Camera>();
        camera.depth = 1;
        camera.cullingMask = 1 << PreviewSceneObject::PreviewLayer;
        deleteButton = &createObject("Delete Button");
        preview = &previewObject->addComponent<PreviewSceneObject>();
        preview->previewCamera = *cameraObject;
        preview->deleteButton = *deleteButton;
        trigger = &createObject("Preview Button").addComponent<TriggerSpliterPreview>();
        trigger->spliter = *spliter;
        trigger->preview = *preview;
        step(Dt);
        clearLog();
    }

    Input& input() { return Input::of(*world); }
    Vec2 centre() { return input().screenSize() * 0.5f; }

    std::vector<bool> specimenGestures() const {
        return {root->getComponent<DragToMove>()->enabled(),
                root->getComponent<PinchToScale>()->enabled(),
                root->getComponent<TwistToRotate>()->enabled()};
    }

    // Two fingers about the screen centre moving from `from` to `to` pixels apart; or one finger
    // or three, for the gestures that must not answer.
    void fingers(int count, float from, float to) {
        const Vec2 c = centre();
        const int steps = 4;
        for (int i = 0; i <= steps; ++i) {
            const float d = from + (to - from) * float(i) / steps;
            std::vector<Vec2> at;
            for (int f = 0; f < count; ++f) {
                const float a = 6.2831853f * float(f) / float(count);
                at.push_back(c + 0.5f * d * Vec2(std::cos(a), std::sin(a)));
            }
            input().setTouches(at);
            step(Dt);
        }
        input().setTouches({});
        step(Dt);
    }

    Spliter* spliter = nullptr;
    SceneObject* previewObject = nullptr;
    SceneObject* cameraObject = nullptr;
    SceneObject* deleteButton = nullptr;
    PreviewSceneObject* preview = nullptr;
    TriggerSpliterPreview* trigger = nullptr;
};

} // namespace refit::test
