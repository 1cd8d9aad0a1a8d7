#pragma once
// The class registry: every component class known by name, its execution order, its
// designer-set fields and its operations callable from event lists.
//
// A gameplay class registers once, in its own .cpp file:
//
//   DR_REGISTER(ButtonControll, c) {
//       c.Field("Name", &ButtonControll::Name);
//       c.Operation("SetDownState", &ButtonControll::SetDownState);
//   }
//
// A field's C++ type is described by a FieldType (engine/core/FieldType.h): the data layer reads
// it from scene files by that description, and GetField/SetField reach it by name with a typed
// value, so nothing here knows a file format. The execution order comes from a `static constexpr int kExecutionOrder`
// in the class (lower first; default 0); creation and per-frame steps follow it, then scene order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/FieldType.h"
#include "engine/core/Ref.h"

namespace dr {

class Component;
class Object;
class LoadContext;

// The one argument an event-list call may carry.
enum class ArgKind { None, Bool, Int, Float, String, Object };
using EventArg = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;
const char* ArgKindName(ArgKind kind);

struct FieldInfo {
    std::string name;
    const FieldType* type = nullptr;
    std::function<void*(Component& target)> at; // the field inside a component of the class
    // A text or list of texts naming assets of this kind (an AssetKind; -1: a plain field).
    int assetKind = -1;
    bool assetEmptyAllowed = false; // "" means none or the field's default
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component& target, const EventArg& arg)> call;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    int order = 0;
    bool hasFrame = false;
    std::function<std::unique_ptr<Component>()> create; // empty for abstract classes
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    const ClassInfo* base = nullptr; // fields and operations of the base class apply too
    // What a component of the class needs around it that no single field can say (partners on
    // its object, objects elsewhere in the scene, indices into another component's lists). The
    // data layer runs it on every component of a scene file or template instance once the whole
    // file is built, before any callback: an empty text means sound, anything else is what is
    // missing or wrong, and the file is refused with it. Empty: nothing to check.
    std::function<std::string(const Component& target)> contentCheck;
    // Runs after SetField has written one of the class's fields (an event list at run time), for
    // a class that must hear of its own field changes (a collider's body). Empty: nothing.
    std::function<void(Component& target)> fieldSet;

    const FieldInfo* FindField(std::string_view field) const;
    const OperationInfo* FindOperation(std::string_view op) const;
};

class Registry {
public:
    static Registry& Instance();
    const ClassInfo* Find(std::string_view name) const;
    const ClassInfo* Find(std::type_index type) const;
    ClassInfo& Ensure(std::type_index type, const std::function<void(ClassInfo&)>& init);
    // Names a class. A name already taken by another class is refused (false, with a log line
    // naming both): the first class keeps it, and the second stays under its C++ name.
    bool SetName(ClassInfo& cls, std::string name);
    std::vector<const ClassInfo*> All() const;

private:
    std::unordered_map<std::type_index, std::unique_ptr<ClassInfo>> m_byType;
    std::unordered_map<std::string, ClassInfo*> m_byName;
};

namespace detail {
template <class T, class = void>
struct OrderOf { static constexpr int value = 0; };
template <class T>
struct OrderOf<T, std::void_t<decltype(T::kExecutionOrder)>> { static constexpr int value = T::kExecutionOrder; };

template <class T>
constexpr bool OverridesFrame() {
    return !std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
}
std::string Demangle(const char* name);

template <class A> struct ArgKindOf;
template <> struct ArgKindOf<bool> { static constexpr ArgKind value = ArgKind::Bool; };
template <> struct ArgKindOf<int> { static constexpr ArgKind value = ArgKind::Int; };
template <> struct ArgKindOf<float> { static constexpr ArgKind value = ArgKind::Float; };
template <> struct ArgKindOf<std::string> { static constexpr ArgKind value = ArgKind::String; };
template <> struct ArgKindOf<Object*> { static constexpr ArgKind value = ArgKind::Object; };

template <class A>
A ArgAs(const EventArg& arg) {
    if constexpr (std::is_same_v<A, Object*>) {
        auto* r = std::get_if<Ref<Object>>(&arg);
        return r ? r->Get() : nullptr;
    } else {
        auto* v = std::get_if<A>(&arg);
        return v ? *v : A{};
    }
}
} // namespace detail

// The registry entry of a component class, made on first use (tests may use unregistered
// classes; they get their C++ name and no fields).
template <class T>
const ClassInfo& ClassOf() {
    static ClassInfo& info = Registry::Instance().Ensure(typeid(T), [](ClassInfo& c) {
        c.name = detail::Demangle(typeid(T).name());
        c.order = detail::OrderOf<T>::value;
        c.hasFrame = detail::OverridesFrame<T>();
        if constexpr (!std::is_abstract_v<T>) c.create = [] { return std::unique_ptr<Component>(new T()); };
    });
    return info;
}

namespace detail {
// The first live component of `o` that `is` accepts, in the object's order (as
// Object::GetComponent finds one), reached without Object's definition: this header and
// engine/core/Object.h do not include each other's way round.
Component* FirstComponent(const Object& o, bool (*is)(const Component&));
template <class T>
bool IsA(const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }
template <class T>
FieldType ComponentFieldType() {
    FieldType t;
    t.kind = FieldKind::Component;
    t.componentClass = [] () -> const ClassInfo& { return ClassOf<T>(); };
    t.pick = [](const Object& o) { return FirstComponent(o, &IsA<T>); };
    return t;
}
} // namespace detail

// Typed access to a registered field of `target` by name (its own class or a base class). Get
// fills `out` and returns true when the field exists and its kind has a value form (see
// FieldType.h); Set converts and stores, false with a message in `error` when the field is
// unknown or the value does not fit it.
bool GetField(const Component& target, std::string_view field, FieldValue& out);
bool SetField(Component& target, std::string_view field, const FieldValue& value, std::string* error = nullptr);
// The same, typed: `float speed; GetField(player, "walkSpeed", speed)`.
template <class V>
bool GetField(const Component& target, std::string_view field, V& out) {
    FieldValue v;
    if (!GetField(target, field, v)) return false;
    if constexpr (std::is_same_v<V, float>)
        if (auto* i = std::get_if<int>(&v)) v = float(*i);
    if (auto* p = std::get_if<V>(&v)) {
        out = *p;
        return true;
    }
    return false;
}

// Collects a class's fields and operations at registration.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : m_info(info) {}

    // A designer-set field, described by FieldTypeOf<F> (engine/core/FieldType.h).
    template <class F, class C>
    ClassBuilder& Field(std::string name, F C::*member) {
        m_info.fields.push_back({std::move(name), &TypeOf<F>(), [member](Component& c) -> void* {
                                     return &(static_cast<T&>(c).*member);
                                 }});
        return *this;
    }
    // A text (or list of texts) field that names an asset: `rule` is an AssetName
    // (engine/data/FieldCodec.h); the data layer checks the name against the asset kind as it
    // reads it.
    template <class F, class C, class Rule>
    ClassBuilder& Field(std::string name, F C::*member, Rule rule) {
        Field(std::move(name), member);
        m_info.fields.back().assetKind = int(rule.kind);
        m_info.fields.back().assetEmptyAllowed = rule.emptyAllowed;
        return *this;
    }

    // An operation event lists may call: void Op() or void Op(A) with A one of bool, int,
    // float, std::string, Object*.
    template <class C>
    ClassBuilder& Operation(std::string name, void (C::*fn)()) {
        m_info.operations.push_back({std::move(name), ArgKind::None,
                                     [fn](Component& c, const EventArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class C, class A>
    ClassBuilder& Operation(std::string name, void (C::*fn)(A)) {
        using Plain = std::remove_cvref_t<A>;
        m_info.operations.push_back({std::move(name), detail::ArgKindOf<Plain>::value,
                                     [fn](Component& c, const EventArg& arg) {
                                         (static_cast<T&>(c).*fn)(detail::ArgAs<Plain>(arg));
                                     }});
        return *this;
    }
    // The class's content check (ClassInfo::contentCheck): `check` returns "" when the content
    // around the component is sound, else one phrase naming what is missing.
    ClassBuilder& ContentCheck(std::string (*check)(const T& target)) {
        m_info.contentCheck = [check](const Component& c) { return check(static_cast<const T&>(c)); };
        return *this;
    }
    // `fn` runs on the component after SetField wrote one of its fields (ClassInfo::fieldSet).
    template <class C>
    ClassBuilder& OnFieldSet(void (C::*fn)()) {
        m_info.fieldSet = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }
    // Fields and operations of a registered base class apply to this class too.
    template <class B>
    ClassBuilder& Base() {
        m_info.base = &ClassOf<B>();
        return *this;
    }
    ClassInfo& Info() { return m_info; }

private:
    ClassInfo& m_info;
};

template <class T>
struct Registration {
    explicit Registration(const char* name, void (*describe)(ClassBuilder<T>&)) {
        auto& info = const_cast<ClassInfo&>(ClassOf<T>());
        Registry::Instance().SetName(info, name);
        ClassBuilder<T> builder(info);
        describe(builder);
    }
};

#define DR_REGISTER(Type, builder)                                                              \
    static void DrDescribe_##Type(::dr::ClassBuilder<Type>& builder);                           \
    static const ::dr::Registration<Type> kDrRegistration_##Type(#Type, &DrDescribe_##Type);    \
    static void DrDescribe_##Type([[maybe_unused]] ::dr::ClassBuilder<Type>& builder)

} // namespace dr
