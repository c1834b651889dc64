/*
 * Checks the setup of one piece from its record: the label text goes to both faces, then a box
 * collider is fitted to the renderer. The collider size is the renderer's world extents, which are
 * half its world size, divided by the piece's world scale axis by axis, and its centre is the
 * origin. The tests vary scale, rotation, an existing collider, missing references and a flattened
 * parent. Both the collider and the logged sizes are checked.
 */
#include "specimen/CaillouSetup.h"

#include "platform/core/Errors.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "specimen/RegisterSpecimen.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace refit {
namespace {

// A piece with its label faces and a box mesh; the renderer sits on the piece unless a test
// moves it.
class CaillouSetupTest : public test::WorldTest {
protected:
    CaillouSetupTest() {
        registerSpecimen(TypeRegistry::instance());
        piece = &createObject("Piece_007");
        setup = &piece->addComponent<CaillouSetup>();
        setup->labelTextFrontReference = createObject("Front").addComponent<Text>();
        setup->labelTextBackReference = createObject("Back").addComponent<Text>();
        record = std::make_shared<CaillouSettings>();
        record->labelText = "007";
    }

    // A renderer on o whose mesh is a box of the given full size around the origin.
    MeshRenderer& boxRenderer(SceneObject& o, Vec3 size) {
        // Builds the eight corners from the bits of i, where a set bit picks the positive side of
        // x, y or z. For i = 5, binary 101, that is +x, -y, +z. The factor 0.5 turns the full size
        // into distances from the origin.
        auto mesh = std::make_shared<Mesh>();
        for (int i = 0; i < 8; ++i)
            mesh->positions.push_back(0.5f * Vec3(i & 1 ? size.x : -size.x,
                                                  i & 2 ? size.y : -size.y,
                                                  i & 4 ? size.z : -size.z));
        mesh->changed();
        o.addComponent<MeshFilter>().mesh = mesh;
        auto& r = o.addComponent<MeshRenderer>();
        // Also points the setup at this renderer, so calling the helper with a child object makes
        // the child the one that is measured.
        setup->meshRendererReference = r;
        return r;
    }

    std::vector<std::string> info() const { return logTexts(LogLevel::Info); }

    static void expectNear(Vec3 actual, Vec3 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-6f);
        EXPECT_NEAR(actual.y, expected.y, 1e-6f);
        EXPECT_NEAR(actual.z, expected.z, 1e-6f);
    }

    SceneObject* piece = nullptr;
    CaillouSetup* setup = nullptr;
    std::shared_ptr<CaillouSettings> record;
};

TEST_F(CaillouSetupTest, AScaledPieceGetsACentredColliderOfHalfItsWorldSizeInLocalUnits) {
    piece->setLocalScale(Vec3(2));
    // 0.4 × 0.2 × 0.1 world units.
    boxRenderer(*piece, {0.2f, 0.1f, 0.05f});
    setup->Setup(record);

    auto boxes = piece->getComponents<BoxCollider>();
    ASSERT_EQ(boxes.size(), 1u);
    // On x: 0.2 scaled by 2 is 0.4 world units, the extent is 0.2, and dividing by the scale 2
    // gives 0.1.
    expectNear(boxes[0]->size, {0.1f, 0.05f, 0.025f});
    expectNear(boxes[0]->center, Vec3(0));
    // The log rounds to one decimal, so 0.05 reads as 0.1 and 0.025 as 0.0. The exact values are
    // covered by the size check above.
    EXPECT_EQ(info(),
              (std::vector<std::string>{"(0.2, 0.1, 0.1) Rend size", "(0.1, 0.1, 0.0) Box size"}));
    EXPECT_EQ(setup->labelTextFrontReference->text, "007");
    EXPECT_EQ(setup->labelTextBackReference->text, "007");
}

TEST_F(CaillouSetupTest, ASecondSetupReusesTheColliderAndFollowsTheNewRecord) {
    boxRenderer(*piece, {1, 2, 3});
    auto& existing = piece->addComponent<BoxCollider>();
    // An off-centre start shows that Setup resets the centre of a collider it finds, not just its
    // size.
    existing.center = {5, 5, 5};
    setup->Setup(record);
    record->labelText = "Pièce 8";
    setup->Setup(record);
    ASSERT_EQ(piece->getComponents<BoxCollider>().size(), 1u);
    expectNear(existing.size, {0.5f, 1, 1.5f});
    expectNear(existing.center, Vec3(0));
    EXPECT_EQ(setup->labelTextFrontReference->text, "Pièce 8");
    EXPECT_EQ(setup->labelTextBackReference->text, "Pièce 8");
}

TEST_F(CaillouSetupTest, ARotatedRendererIsFittedToItsWorldAlignedBox) {
    // The renderer on a child turned 90° about z: its world box swaps x and y.
    auto& mesh = createObject("Mesh", piece);
    mesh.setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1)));
    boxRenderer(mesh, {0.4f, 0.2f, 0.1f});
    // The turned box measures 0.2 × 0.4 × 0.1 along the piece's axes. Scaled by (1, 4, 2) it is
    // 0.2 × 1.6 × 0.2, so the extents are (0.1, 0.8, 0.1), and dividing by the scale gives (0.1,
    // 0.2, 0.05).
    piece->setLocalScale({1, 4, 2});
    setup->Setup(record);
    const Vec3 worldExtents = setup->meshRendererReference->worldBounds().extents;
    expectNear(worldExtents, {0.1f, 0.8f, 0.1f});
    expectNear(piece->getComponent<BoxCollider>()->size, {0.1f, 0.2f, 0.05f});
}

TEST_F(CaillouSetupTest, EmptyReferencesStopAtTheirFirstUse) {
    // The four flags say which references are filled in. The last two fields record how far Setup
    // came: the front face is written before the back one, and the collider is added before the
    // renderer is read, so a missing renderer leaves a collider behind.
    struct Case {
        const char* what;
        bool record, front, back, renderer;
        const char* front_text; // front face afterwards
        bool colliderAdded;
    };
    const Case cases[] = {
        {"no record", false, true, true, true, "", false},
        {"no front face", true, false, true, true, "", false},
        {"no back face", true, true, false, true, "007", false},
        {"no renderer", true, true, true, false, "007", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& o = createObject("Piece");
        auto& s = o.addComponent<CaillouSetup>();
        // The front face is created in each case and only wired up when the flag says so, so its
        // text can be read afterwards either way.
        auto& front = createObject("Front").addComponent<Text>();
        if (c.front)
            s.labelTextFrontReference = front;
        if (c.back)
            s.labelTextBackReference = createObject("Back").addComponent<Text>();
        if (c.renderer)
            s.meshRendererReference = o.addComponent<MeshRenderer>();
        clearLog();
        try {
            s.Setup(c.record ? record : nullptr);
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::NullReference);
        }
        EXPECT_EQ(front.text, c.front_text);
        EXPECT_EQ(o.getComponent<BoxCollider>() != nullptr, c.colliderAdded);
        // The sizes are logged only after the collider has been fitted, so a call that stops early
        // leaves no info message.
        EXPECT_TRUE(info().empty());
    }
}

// The flat scale sits on the parent, so the piece's own scale gives no hint of it. On y both the
// extent and the world scale are 0, and 0 / 0 would put NaN into the collider size. Setup uses 0
// on that axis and logs a warning, while x and z still get 0.5 / 1 = 0.5.
TEST_F(CaillouSetupTest, AFlatWorldScaleGivesAZeroSizeOnThatAxisAndAWarning) {
    auto& parent = createObject("Flattened");
    piece->setParent(&parent);
    parent.setLocalScale({1, 0, 1});
    boxRenderer(*piece, {1, 1, 1});
    setup->Setup(record);
    const Vec3 size = piece->getComponent<BoxCollider>()->size;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(size[i]));
    expectNear(size, {0.5f, 0, 0.5f});
    EXPECT_EQ(logTexts(LogLevel::Warning),
              (std::vector<std::string>{
                  "CaillouSetup on \"Piece_007\": world scale 0 on the y axis, collider size 0 "
                  "there"}));
    EXPECT_EQ(info(),
              (std::vector<std::string>{"(0.5, 0.0, 0.5) Rend size", "(0.5, 0.0, 0.5) Box size"}));
}

} // namespace
} // namespace refit
