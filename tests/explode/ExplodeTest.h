#pragma once
// The headless world with the exploded view registered, and a specimen built in code: a root
// object whose children are cube pieces (MeshFilter + MeshRenderer, a material with "_Color").

#include "explode/RegisterExplode.h"
#include "explode/Spliter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflection.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace refit::test {

class ExplodeTest : public WorldTest {
protected:
    // Divides every delay of the stepping tables (0.1, 0.125, 0.2, 0.25 ...) exactly.
    static constexpr float Dt = 0.025f;

    ExplodeTest() {
        registerExplode(TypeRegistry::instance());
        world->time().fixedDeltaTime = 0.02f;
        cube = std::make_shared<Mesh>();
        setCube(*cube, Vec3(0));
        material = std::make_shared<Material>();
        material->setColor("_Color", {0.8f, 0.6f, 0.4f, 0.5f});
    }

    // A unit cube centred on centre, in the mesh's own space.
    static void setCube(Mesh& mesh, Vec3 centre) {
        mesh.positions.clear();
        for (int i = 0; i < 8; ++i)
            mesh.positions.push_back(
                centre + Vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
        mesh.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                        2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        mesh.changed();
    }

    SceneObject& addPiece(SceneObject& parent, Vec3 position,
                          std::shared_ptr<Mesh> mesh = nullptr) {
        auto& p = createObject("Piece", &parent);
        p.setLocalPosition(position);
        p.addComponent<MeshFilter>().mesh = mesh ? mesh : cube;
        p.addComponent<MeshRenderer>().setSharedMaterial(material);
        return p;
    }

    // A specimen whose piece i (in split order, after the default reversal) rests at rests[i].
    Spliter& buildSpecimen(const std::vector<Vec3>& rests) {
        root = &createObject("Specimen");
        for (auto it = rests.rbegin(); it != rests.rend(); ++it)
            pieces.insert(pieces.begin(), &addPiece(*root, *it));
        return root->addComponent<Spliter>();
    }

    // Five pieces on a circle round the origin, so that the centre is the origin.
    static std::vector<Vec3> fivePieces() {
        std::vector<Vec3> out;
        for (int i = 0; i < 5; ++i) {
            float a = glm::radians(72.0f * static_cast<float>(i));
            out.emplace_back(std::cos(a), std::sin(a), 0.0f);
        }
        return out;
    }

    float alpha(int i) const {
        return pieces[static_cast<std::size_t>(i)]
            ->getComponent<MeshRenderer>()
            ->material()
            .color()
            .a;
    }

    SceneObject* root = nullptr;
    std::vector<SceneObject*> pieces; // in split order
    std::shared_ptr<Mesh> cube;
    std::shared_ptr<Material> material;
};

} // namespace refit::test
