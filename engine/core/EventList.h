#pragma once
// Event lists: calls a designer wires up in a scene (a button's click, a trigger's event, an
// animation clip's event). Each call names a target object, a component class on it and either
// one of that class's registered operations, with at most one argument, or one of its registered
// fields of a plain kind (bool, int, float, vector, rotation, text) and the value to set it to.
// Only registered operations and fields can be reached, so data can never call arbitrary code.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace dr {

class Object;

struct EventCall {
    Ref<Object> target;
    std::string className;
    const OperationInfo* operation = nullptr;
    EventArg arg;
    // A call that sets a field instead (operation null): the field and its new value.
    const FieldInfo* field = nullptr;
    FieldValue value;
};

// Calls nest: an operation may invoke another event list (a button's click opens a panel whose
// own event fires). Lists that reach themselves again, directly or through other objects, are
// not refused at load (an operation's code decides at run time whether it fires an event), so
// the depth is bounded instead: past kMaxEventDepth nested lists, the whole outermost
// invocation stops there with one error message naming the list's target and operation.
inline constexpr int kMaxEventDepth = 32;

class EventList {
public:
    // Makes the calls in order. A call whose target has been destroyed, or whose target no longer
    // has a component of the class, is skipped with a log message. See kMaxEventDepth above.
    void Invoke() const;
    bool Empty() const { return m_calls.empty(); }
    size_t Size() const { return m_calls.size(); }
    void Add(EventCall call) { m_calls.push_back(std::move(call)); }
    void Clear() { m_calls.clear(); }
    const std::vector<EventCall>& Calls() const { return m_calls; }

private:
    std::vector<EventCall> m_calls;
};

// Calls the argument-less operation `name` on every component of `object` that registered one
// (how an animation clip's event reaches the components on the clip player's object).
// Returns how many were called. It counts towards kMaxEventDepth like an event list.
int CallOperation(Object& object, std::string_view name);

} // namespace dr
