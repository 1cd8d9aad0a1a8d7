// A class name belongs to one class: a second class registered under it is refused, the first
// keeps it, and the refusal says so.
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace dr::test {
namespace {

struct FirstLamp : Component {};
struct SecondLamp : Component {};
struct Renamed : Component {};

TEST(RegistryNameTest, ANameTakenByAnotherClassIsRefused) {
    Registry& registry = Registry::Instance();
    auto& first = const_cast<ClassInfo&>(ClassOf<FirstLamp>());
    auto& second = const_cast<ClassInfo&>(ClassOf<SecondLamp>());
    ASSERT_TRUE(registry.SetName(first, "TestLamp"));
    Log::ClearHistory();
    EXPECT_FALSE(registry.SetName(second, "TestLamp"));
    EXPECT_TRUE(Log::Contains("the class name 'TestLamp' is taken by")) << testing::PrintToString(Log::History());
    EXPECT_EQ(registry.Find("TestLamp"), &first) << "the first keeps it";
    EXPECT_NE(second.name, "TestLamp");
    EXPECT_TRUE(registry.SetName(first, "TestLamp")) << "naming a class again by its own name is no clash";
}

TEST(RegistryNameTest, ARenamedClassIsFoundOnlyByItsNewName) {
    Registry& registry = Registry::Instance();
    auto& info = const_cast<ClassInfo&>(ClassOf<Renamed>());
    ASSERT_TRUE(registry.SetName(info, "TestOldName"));
    ASSERT_TRUE(registry.SetName(info, "TestNewName"));
    EXPECT_EQ(registry.Find("TestNewName"), &info);
    EXPECT_EQ(registry.Find("TestOldName"), nullptr);
    // ...so the old name is free for another class.
    EXPECT_TRUE(registry.SetName(const_cast<ClassInfo&>(ClassOf<FirstLamp>()), "TestOldName"));
}

} // namespace
} // namespace dr::test
