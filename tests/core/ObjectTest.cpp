// Scene objects: hierarchy, transforms in our frame, look-ups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct Marker : Component {};
struct OtherMarker : Component {};
struct DerivedMarker : Marker {};

class ObjectTest : public EngineFixture {
protected:
    void SetUp() override { Open([](Scene&) {}); }
};

TEST_F(ObjectTest, AxesFollowTheLeftHandedConventions) {
    Object* o = scene().CreateObject("o");
    o->SetEulerAngles({0, 90, 0});
    ExpectNear(o->Forward(), {1, 0, 0}); // a positive yaw turns forward to the right
    o->SetEulerAngles({90, 0, 0});
    ExpectNear(o->Forward(), {0, -1, 0}); // a positive pitch looks down
    o->SetEulerAngles({0, 0, 90});
    ExpectNear(o->Up(), {-1, 0, 0}); // a positive roll takes up toward -X
    o->SetEulerAngles({10, 200, 350});
    ExpectNear(o->EulerAngles(), {10, 200, 350}, 1e-2f);
}

TEST_F(ObjectTest, WorldTransformComposesThroughParents) {
    Object* parent = scene().CreateObject("p");
    parent->SetPosition({1, 0, 0});
    parent->SetEulerAngles({0, 90, 0});
    Object* child = scene().CreateObject("c", parent);
    child->SetLocalPosition({0, 0, 2});
    ExpectNear(child->Position(), {3, 0, 0});
    child->SetPosition({1, 5, 0});
    ExpectNear(child->LocalPosition(), {0, 5, 0});
    child->SetParent(nullptr); // keeps the world pose
    ExpectNear(child->Position(), {1, 5, 0});
    ExpectNear(child->Forward(), {1, 0, 0});
}

TEST_F(ObjectTest, SiblingOrderCanChangeAndPathsFindObjects) {
    Object* root = scene().CreateObject("Canvas");
    Object* a = scene().CreateObject("A", root);
    Object* b = scene().CreateObject("B", root);
    scene().CreateObject("Deep", b);
    EXPECT_EQ(b->SiblingIndex(), 1u);
    b->SetAsFirstSibling();
    EXPECT_EQ(root->Child(0), b);
    EXPECT_EQ(a->SiblingIndex(), 1u);
    EXPECT_EQ(scene().FindPath("Canvas/B/Deep")->Path(), "Canvas/B/Deep");
    EXPECT_EQ(scene().FindPath("Canvas/C"), nullptr);
}

TEST_F(ObjectTest, ActiveInHierarchyFollowsAncestors) {
    Object* root = scene().CreateObject("root");
    Object* child = scene().CreateObject("child", root);
    root->SetActive(false);
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    root->SetActive(true);
    EXPECT_TRUE(child->ActiveInHierarchy());
}

TEST_F(ObjectTest, LookUpsAreInSceneOrderAndSkipInactive) {
    Object* a = scene().CreateObject("a");
    Object* b = scene().CreateObject("b");
    Object* c = scene().CreateObject("c", a);
    for (Object* o : {a, b, c}) {
        o->SetTag("Enemy");
        o->AddComponent<Marker>();
    }
    c->AddComponent<OtherMarker>();
    EXPECT_EQ(scene().FindWithTag("Enemy"), (std::vector<Object*>{a, c, b}));
    b->SetActive(false);
    auto all = scene().FindAll<Marker>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(&all[0]->GetObject(), a);
    EXPECT_EQ(&all[1]->GetObject(), c);
    EXPECT_EQ(scene().FindAllIncludingInactive<Marker>().size(), 3u);
    EXPECT_EQ(&scene().FindFirst<OtherMarker>()->GetObject(), c);
    EXPECT_EQ(c->GetComponentInParent<Marker>(), c->GetComponent<Marker>());
    EXPECT_EQ(scene().CreateObject("d", c)->GetComponentInParent<OtherMarker>(), c->GetComponent<OtherMarker>());
    EXPECT_EQ(a->GetComponentInChildren<OtherMarker>(), c->GetComponent<OtherMarker>());
}

TEST_F(ObjectTest, LookUpsKeepSceneOrderWhateverOrderTheComponentsWereMadeIn) {
    // A class with few components in the scene is found from the scene's list of them, one
    // with many by a walk: both must give depth-first scene order, not the order of making.
    for (int fillers : {0, 40}) {
        SCOPED_TRACE(fillers);
        Open([](Scene&) {}, "Order" + std::to_string(fillers));
        Scene& s = scene();
        Object* a = s.CreateObject("a");
        Object* b = s.CreateObject("b");
        Object* c = s.CreateObject("c");
        Object* a1 = s.CreateObject("a1", a);
        Object* a2 = s.CreateObject("a2", a);
        Object* hidden = s.CreateObject("hidden");
        Object* gone = s.CreateObject("gone");
        // Made from last to first, two on one object, one of a derived class.
        c->AddComponent<Marker>();
        a2->AddComponent<DerivedMarker>();
        a1->AddComponent<Marker>();
        b->AddComponent<Marker>();
        b->AddComponent<DerivedMarker>();
        a->AddComponent<Marker>();
        hidden->AddComponent<Marker>();
        gone->AddComponent<Marker>();
        c->AddComponent<Marker>()->SetEnabled(false);
        for (int i = 0; i < fillers; ++i) s.CreateObject("f" + std::to_string(i))->AddComponent<Marker>();
        // Then the scene changes under them.
        c->SetAsFirstSibling();         // c, a, b, ...
        a2->SetAsFirstSibling();        // a: a2, a1
        hidden->SetActive(false);
        s.DestroyNow(gone);
        Object* late = s.CreateObject("late", b); // made last, found inside b
        late->AddComponent<Marker>();

        auto names = [](const auto& list) {
            std::vector<std::string> out;
            for (const auto* m : list) out.push_back(m->GetObject().Name());
            return out;
        };
        std::vector<std::string> all = names(s.FindAll<Marker>());
        ASSERT_EQ(all.size(), 7u + size_t(fillers));
        all.resize(7);
        EXPECT_EQ(all, (std::vector<std::string>{"c", "a", "a2", "a1", "b", "b", "late"}));
        EXPECT_EQ(s.FindFirst<Marker>()->GetObject().Name(), "c");
        EXPECT_EQ(names(s.FindAll<DerivedMarker>()), (std::vector<std::string>{"a2", "b"}));
        std::vector<std::string> every = names(s.FindAllIncludingInactive<Marker>());
        ASSERT_EQ(every.size(), 9u + size_t(fillers));
        every.resize(9);
        EXPECT_EQ(every, (std::vector<std::string>{"c", "c", "a", "a2", "a1", "b", "b", "late", "hidden"}));
        EXPECT_EQ(s.FindFirst<OtherMarker>(), nullptr);
    }
}

// A chain of objects as deep as a model's bones may make: destroying it, however it goes, takes
// no stack frame per level.
TEST_F(ObjectTest, DeepChainsAreDestroyedWithoutRecursion) {
    constexpr int kDepth = 100000;
    const struct {
        const char* how;
        std::function<void(Object*)> destroy;
    } rows[] = {
        {"DestroyNow", [this](Object* root) { scene().DestroyNow(root); Frames(1); }},
        {"Destroy", [this](Object* root) { scene().Destroy(root); Frames(1); }},
        {"SceneClosed", [this](Object*) { Open([](Scene&) {}, "Next"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        Open([](Scene&) {});
        Object* root = scene().CreateObject("root");
        Object* o = root;
        for (int i = 1; i < kDepth; ++i) {
            o = scene().CreateObject("n", o);
            if (i % 1000 == 0) o->AddComponent<Marker>();
        }
        const Ref<Object> tip(o);
        row.destroy(root);
        EXPECT_FALSE(tip) << "the deepest object went with the rest";
    }
}

// Without recursion, an object's subtree still goes in the order recursion takes: each
// object's components, then its children's, first child first.
TEST_F(ObjectTest, ASubtreeIsDestroyedParentFirstInSiblingOrder) {
    static std::vector<std::string> gone;
    struct Recorder : Component {
        std::string tag;
        ~Recorder() override { gone.push_back(tag); }
    };
    gone.clear();
    Object* a = scene().CreateObject("a");
    Object* b = scene().CreateObject("b", a);
    Object* c = scene().CreateObject("c", a);
    Object* d = scene().CreateObject("d", b);
    for (auto [o, tag] : {std::pair{a, "a"}, {b, "b"}, {c, "c"}, {d, "d"}}) o->AddComponent<Recorder>()->tag = tag;
    scene().DestroyNow(a);
    Frames(1);
    EXPECT_EQ(gone, (std::vector<std::string>{"a", "b", "d", "c"}));
}

} // namespace
} // namespace dr::test
