#pragma once
// The headless world with the cutaway registered, physics stepping at 50 Hz, and a model built in
// code: a root whose children are unit cube pieces in a row along x (MeshFilter + MeshRenderer),
// and a cutting target that starts far from them.

#include "cutaway/Cuttable.h"
#include "cutaway/PlaneCutView.h"
#include "cutaway/RegisterCutaway.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Primitives.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflection.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refit::test {

class CutawayTest : public WorldTest {
protected:
    static constexpr float FixedStep = 0.02f;

    CutawayTest() {
        registerCutaway(TypeRegistry::instance());
        world->time().fixedDeltaTime = FixedStep;
        PlaneCutView::canCut = true;
        material = std::make_shared<Material>();
    }

    // One frame that runs exactly one fixed step.
    void fixedStep() { step(FixedStep); }

    SceneObject& addPiece(SceneObject& parent, const std::string& name, Vec3 position) {
        auto& p = createObject(name, &parent);
        p.setLocalPosition(position);
        p.addComponent<MeshFilter>().mesh = primitives::cube(1);
        p.addComponent<MeshRenderer>().setSharedMaterial(material);
        return p;
    }

    // Pieces at x = 0, 2, 4 ... under "Model", a PlaneCutView on the model and an empty target.
    PlaneCutView& buildModel(int pieces = 3) {
        model = &createObject("Model");
        for (int i = 0; i < pieces; ++i)
            this->pieces.push_back(
                &addPiece(*model, "Piece " + std::to_string(i), {2.0f * float(i), 0, 0}));
        target = &createObject("Target");
        target->setPosition({-10, 0, 0});
        auto& view = model->addComponent<PlaneCutView>();
        view.target = *target;
        return view;
    }

    // Whether piece i is drawn (its renderer on; the object itself always stays active).
    bool drawn(int i) const {
        const SceneObject& p = *pieces[static_cast<std::size_t>(i)];
        EXPECT_TRUE(p.activeSelf());
        return p.getComponent<MeshRenderer>()->enabled();
    }
    std::vector<bool> drawnPieces() const {
        std::vector<bool> out;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            out.push_back(drawn(static_cast<int>(i)));
        return out;
    }

    // Moves the target and runs one fixed step.
    void moveTarget(Vec3 at) {
        target->setPosition(at);
        fixedStep();
    }

    std::shared_ptr<Material> material;
    SceneObject* model = nullptr;
    SceneObject* target = nullptr;
    std::vector<SceneObject*> pieces;
};

} // namespace refit::test
