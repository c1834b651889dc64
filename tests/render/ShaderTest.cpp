/*
 * Parses shader texts held in the tests and checks the resulting passes, defaults and error
 * messages, then looks up the project's own shaders by name. Shader::parse takes the text, a file
 * name used in messages and to resolve includes, and optionally a reader that returns the text of
 * an included file. The include tests pass a reader backed by a map, so they need no files on
 * disk. The library tests run in a world and also require that no error was logged.
 */
#include "support/TestWorld.h"

#include "platform/assets/AssetStore.h"
#include "platform/render/RegisterRender.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderLibrary.h"

#include <map>
#include <string>

namespace refit::test {

TEST(Shader, ParsesNameTagsQueueDefaultsAndPassState) {
    // The leading comment stands outside any section and is accepted there, unlike code. The
    // second pass leaves out its name, state and vertex stage to show what the parser fills in.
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
    // The property gives three numbers, and the fourth component becomes 0.
    EXPECT_EQ(s.defaultValue("_Color"), Vec4(1, 0.5f, 0, 0));
    EXPECT_FALSE(s.hasDefault("_Missing"));
    ASSERT_EQ(s.passCount(), 2);
    const ShaderPass& first = s.passes()[0];
    EXPECT_EQ(first.name, "First");
    EXPECT_EQ(first.cull, CullMode::Off);
    EXPECT_FALSE(first.depthWrite);
    EXPECT_EQ(first.depthTest, DepthTest::Always);
    EXPECT_EQ(first.blend, BlendMode::Additive);
    // Index 3 is alpha, the one channel that the mask rgb leaves out.
    EXPECT_FALSE(first.colorWrite[3]);
    // The common code is put into both stages of the pass, so each stage can use k.
    EXPECT_NE(first.vertex.find("const float k"), std::string::npos);
    EXPECT_NE(first.fragment.find("const float k"), std::string::npos);
    EXPECT_TRUE(s.passes()[1].vertex.empty()); // an image pass
    // State does not carry over between passes: the first one set always, and this one is back at
    // the default.
    EXPECT_EQ(s.passes()[1].depthTest, DepthTest::LessEqual);
}

TEST(Shader, FaultsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A fault at a certain line gives its number, counted from 1: "#bogus" is the third line,
    // hence "x.glsl:3:". A fault of the whole file or pass, such as a missing #shader line or
    // stage, gives the file name alone.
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
            // The whole message must match, so any change to the parser's wording has to be made
            // here too.
            EXPECT_EQ(std::string(e.what()), std::string("") + c.message);
        }
    }
}

TEST(Shader, IncludesInsertSharedCodeFromTheIncludingFilesFolder) {
    // The keys are the paths the parser has to ask for. "../Math.glsli" inside
    // shaders/common/Light.glsli must arrive as "shaders/Math.glsli", resolved against the
    // including file and with the ".." folded away.
    std::map<std::string, std::string> files = {
        {"shaders/common/Light.glsli",
         "#include \"../Math.glsli\"\nfloat light() { return 1.0; }\n"},
        {"shaders/Math.glsli", "float half_(float x) { return x * 0.5; }\n"},
        {"shaders/Loop.glsli", "#include \"Loop.glsli\"\n"},
        {"shaders/Bad.glsli", "float ok;\n#include nothing\n"},
    };
    Shader::IncludeReader read = [&](const std::string& path) {
        auto it = files.find(path);
        // The parser catches this error and puts the place of the #include in front of it, as the
        // "Gone.glsli" case expects.
        if (it == files.end())
            throw AssetError("no file " + path);
        return it->second;
    };
    Shader s = Shader::parse("#shader A\n#pass\n#fragment\n#include \"common/Light.glsli\"\n"
                             "void main() { refit_Target = vec4(half_(light())); }\n",
                             "shaders/a.glsl", read);
    const std::string& fragment = s.passes()[0].fragment;
    auto math = fragment.find("float half_"), light = fragment.find("float light"),
         main = fragment.find("void main");
    ASSERT_NE(math, std::string::npos);
    // A missing light() needs no check of its own: its position would be npos, the largest value,
    // and the next comparison would fail.
    EXPECT_LT(math, light); // nested includes in place, in order
    EXPECT_LT(light, main);
    // The directive itself must be gone from the text, because standard GLSL has no #include.
    EXPECT_EQ(fragment.find("#include"), std::string::npos);

    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"#shader A\n#include \"Math.glsli\"\n",
         "shaders/a.glsl:2: #include belongs inside a #common, #vertex or #fragment section"},
        {"#shader A\n#pass\n#fragment\n#include \"Gone.glsli\"\n",
         "shaders/a.glsl:4: cannot include \"Gone.glsli\": no file shaders/Gone.glsli"},
        {"#shader A\n#pass\n#fragment\n#include <Math.glsli>\n",
         "shaders/a.glsl:4: #include needs a quoted file name"},
        {"#shader A\n#pass\n#fragment\n#include \"Loop.glsli\"\n",
         "shaders/Loop.glsli:1: #include \"Loop.glsli\" nests more than 8 deep (an include "
         "cycle?)"},
        {"#shader A\n#pass\n#fragment\n#include \"Bad.glsli\"\n",
         "shaders/Bad.glsli:2: #include needs a quoted file name"},
    };
    for (const auto& c : cases) {
        try {
            Shader::parse(c.text, "shaders/a.glsl", read);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const AssetError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("") + c.message);
        }
    }
    // Text parsed without a way to read files cannot include.
    EXPECT_THROW(Shader::parse("#shader A\n#pass\n#fragment\n#include \"Math.glsli\"\n", "x.glsl"),
                 AssetError);
}

TEST(Shader, PropertyIdsAreStableAndNamed) {
    // The checks compare ids with each other and never with a fixed number, so ids may be handed
    // out in any order.
    int a = Shader::propertyToId("_GlowPrePassTex");
    EXPECT_EQ(Shader::propertyToId("_GlowPrePassTex"), a);
    EXPECT_NE(Shader::propertyToId("_GlowBlurredTex"), a);
    EXPECT_EQ(Shader::propertyName(a), "_GlowPrePassTex");
    // An id that was never handed out gives an empty name, not an error.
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
    // An unknown name gives null, so callers have to test the result.
    EXPECT_EQ(library.find("Hidden/Nothing"), nullptr);
    EXPECT_EQ(library.find("Hidden/Blur")->passCount(), 2);
    // The two tags are compared with each other and not with a fixed text: the value may change,
    // but only in both shaders together.
    EXPECT_EQ(library.find("Refit/Lit")->tag("Glowable"),
              library.find("Hidden/GlowReplace")->tag("Glowable"));
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

} // namespace refit::test
