#include "support/TestWorld.h"

#include "platform/assets/AssetStore.h"
#include "platform/render/RegisterRender.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderLibrary.h"

#include <string>

namespace refit::test {

TEST(Shader, ParsesNameTagsQueueDefaultsAndPassState) {
    Shader s = Shader::parse(R"(// a comment
#shader Test/Two Passes
#tag Glowable True
#tag Empty
#queue 3000
#property _Color 1 0.5 0
#common
const float k = 2.0;
#pass First
#cull off
#zwrite off
#ztest always
#blend add
#colormask rgb
#vertex
void main() { gl_Position = vec4(k); }
#fragment
void main() { refit_Target = vec4(k); }
#pass
#fragment
void main() { refit_Target = vec4(1.0); }
)",
                             "shaders/test.glsl");
    EXPECT_EQ(s.name(), "Test/Two Passes");
    EXPECT_EQ(s.tag("Glowable"), "True");
    EXPECT_TRUE(s.hasTag("Empty"));
    EXPECT_FALSE(s.hasTag("Other"));
    EXPECT_EQ(s.renderQueue(), 3000);
    EXPECT_EQ(s.defaultValue("_Color"), Vec4(1, 0.5f, 0, 0));
    EXPECT_FALSE(s.hasDefault("_Missing"));
    ASSERT_EQ(s.passCount(), 2);
    const ShaderPass& first = s.passes()[0];
    EXPECT_EQ(first.name, "First");
    EXPECT_EQ(first.cull, CullMode::Off);
    EXPECT_FALSE(first.depthWrite);
    EXPECT_EQ(first.depthTest, DepthTest::Always);
    EXPECT_EQ(first.blend, BlendMode::Additive);
    EXPECT_FALSE(first.colorWrite[3]);
    EXPECT_NE(first.vertex.find("const float k"), std::string::npos);
    EXPECT_NE(first.fragment.find("const float k"), std::string::npos);
    EXPECT_TRUE(s.passes()[1].vertex.empty()); // an image pass
    EXPECT_EQ(s.passes()[1].depthTest, DepthTest::LessEqual);
}

TEST(Shader, FaultsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"#shader A\n#tag T 1\n#bogus\n", "x.glsl:3: unknown directive \"#bogus\""},
        {"#pass\n#fragment\nvoid main(){}\n", "x.glsl: the file has no #shader line"},
        {"#shader A\nfloat x;\n", "x.glsl:2: code outside a #common, #vertex or #fragment section"},
        {"#shader A\n#pass\n#ztest sometimes\n",
         "x.glsl:3: #ztest takes less, lequal, equal, greater or always"},
        {"#shader A\n#pass\n#vertex\nvoid main(){}\n", "x.glsl: pass 0 has no #fragment stage"},
        {"#shader A\n", "x.glsl: the shader has no #pass"},
        {"#shader A\n#queue soon\n", "x.glsl:2: #queue needs a whole number"},
        {"#shader A\n#property _C 1 x\n", "x.glsl:2: #property _C: \"x\" is not a number"},
        {"#shader A\n#pass\n#vertex\n#cull off\n",
         "x.glsl:4: #cull belongs after #pass, before its stages"},
    };
    for (const auto& c : cases) {
        try {
            Shader::parse(c.text, "x.glsl");
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const AssetError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Shader::parse(): ") + c.message);
        }
    }
}

TEST(Shader, PropertyIdsAreStableAndNamed) {
    int a = Shader::propertyToId("_GlowPrePassTex");
    EXPECT_EQ(Shader::propertyToId("_GlowPrePassTex"), a);
    EXPECT_NE(Shader::propertyToId("_GlowBlurredTex"), a);
    EXPECT_EQ(Shader::propertyName(a), "_GlowPrePassTex");
    EXPECT_EQ(Shader::propertyName(-7), "");
}

class ShaderLibraryTest : public WorldTest {
protected:
    ShaderLibraryTest() { registerRender(TypeRegistry::instance()); }
};

TEST_F(ShaderLibraryTest, FindsTheProjectShadersByName) {
    auto& library = ShaderLibrary::of(*world);
    for (const char* name : {"Refit/Lit", "Refit/Transparent", "Refit/Unlit", "Refit/Outline",
                             "Hidden/GlowReplace", "Hidden/Blur", "Hidden/GlowComposite",
                             "Hidden/GlowCmdShader", "Hidden/DrawSimple", "Hidden/PostOutline"})
        EXPECT_NE(library.find(name), nullptr) << name;
    EXPECT_EQ(library.find("Hidden/Nothing"), nullptr);
    EXPECT_EQ(library.find("Hidden/Blur")->passCount(), 2);
    EXPECT_EQ(library.find("Refit/Lit")->tag("Glowable"),
              library.find("Hidden/GlowReplace")->tag("Glowable"));
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

} // namespace refit::test
