#pragma once
// The headless world with the small UI behaviours registered.

#include "behaviours/RegisterBehaviours.h"
#include "platform/core/Errors.h"
#include "platform/scene/Reflection.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit::test {

class BehaviourTest : public WorldTest {
protected:
    BehaviourTest() { registerBehaviours(TypeRegistry::instance()); }
};

// The kind of engine error fn raises; fails the test when it raises none.
template <class F>
ErrorKind errorOf(F&& fn) {
    try {
        fn();
    } catch (const EngineError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no engine error";
    return ErrorKind::InvalidOperation;
}

} // namespace refit::test
