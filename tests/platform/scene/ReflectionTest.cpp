/*
 * Checks that what a type lists in bind can be read and written by name through Value. Swatch is
 * the sample: the fixture registers it and keeps the TypeInfo, and the tests compare get and set
 * on its fields with the C++ members themselves. The registry is one shared instance and
 * Swatch::shared is static, so both outlive a single test; the fixture's destructor puts the
 * static back to 0.
 */
#include "platform/scene/Reflection.h"

#include "platform/scene/EngineObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refit::test {
namespace {

enum class Shade { Light = 1, Dark = 4 };

class Swatch : public Reflected {
    REFIT_TYPE(Swatch, void)
public:
    Shade shade = Shade::Light;
    static inline int shared = 0;
    int own() const { return own_; }

private:
    int own_ = 3;
};

void Swatch::bind(TypeBuilder<Swatch>& t) {
    // The names given here serve both the registry's lookups and the conversion of strings written
    // to the shade field. The private own_ can be bound because bind is a member of Swatch.
    t.enumeration<Shade>({{"light", Shade::Light}, {"dark", Shade::Dark}})
        .field("shade", &Swatch::shade)
        .field("shared", &Swatch::shared)
        .property("own", &Swatch::own_);
}

int intOf(const Value& v) {
    // get<int> yields null when the Value holds another type, so -1 means "not an int"; no test
    // expects -1 as a real value.
    const int* i = v.get<int>();
    return i ? *i : -1;
}

class ReflectionTest : public ::testing::Test {
protected:
    // registry is declared before type and therefore initialized first, which the call to
    // registry.add relies on.
    ReflectionTest() : registry(TypeRegistry::instance()), type(registry.add<Swatch>()) {}
    ~ReflectionTest() override { Swatch::shared = 0; }
    TypeRegistry& registry;
    const TypeInfo& type;
};

TEST_F(ReflectionTest, EnumerationsNamedInBindServeNamesValuesAndFields) {
    EXPECT_EQ(registry.enumName(Shade::Dark), "dark");
    EXPECT_EQ(registry.enumName(static_cast<Shade>(9)), "9"); // a value without a name
    EXPECT_EQ(registry.enumValue<Shade>("light"), Shade::Light);
    EXPECT_EQ(registry.enumValue<Shade>("Light"), std::nullopt);
    EXPECT_EQ(registry.enumNames<Shade>(), (std::vector<std::string>{"light", "dark"}));
    // The first naming counts: another type binding the same enumeration changes nothing.
    registry.enumeration<Shade>({{"pale", Shade::Light}});
    EXPECT_EQ(registry.enumName(Shade::Light), "light");

    Swatch s;
    const FieldInfo* shade = type.findField("shade");
    ASSERT_NE(shade, nullptr);
    shade->set(s, Value(std::string("dark")), nullptr);
    EXPECT_EQ(s.shade, Shade::Dark);
    // A number is taken as the enumerator's value, 1 for Light, and get hands back that number,
    // not the name.
    shade->set(s, Value(1), nullptr);
    EXPECT_EQ(s.shade, Shade::Light);
    EXPECT_EQ(intOf(shade->get(s)), 1);
    try {
        shade->set(s, Value(std::string("grey")), nullptr);
        FAIL() << "an unknown name was accepted";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "unknown enumeration value \"grey\" (light, dark)");
    }
    EXPECT_EQ(s.shade, Shade::Light);
}

TEST_F(ReflectionTest, StaticFieldsAreOneValueForEveryInstance) {
    Swatch a, b;
    const FieldInfo* shared = type.findField("shared");
    ASSERT_NE(shared, nullptr);
    shared->set(a, Value(7), nullptr);
    EXPECT_EQ(Swatch::shared, 7);
    EXPECT_EQ(intOf(shared->get(b)), 7);
    Swatch::shared = 2;
    EXPECT_EQ(intOf(shared->get(a)), 2);
}

TEST_F(ReflectionTest, ReadOnlyMembersAreReadButNeverSet) {
    Swatch s;
    const FieldInfo* own = type.findField("own");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(intOf(own->get(s)), 3);
    // A read-only member has an empty set, so a caller has to test it before calling it.
    EXPECT_FALSE(own->set);
}

} // namespace
} // namespace refit::test
