#include "engine/core/EventList.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace dr {

namespace {
// Nesting of event lists on this thread, and whether the current outermost invocation has hit
// the bound (then every list still running stops, so a list that calls itself twice cannot
// fan out to 2^32 calls while unwinding).
thread_local int g_depth = 0;
thread_local bool g_stopped = false;

class Nesting {
public:
    Nesting() { ++g_depth; }
    ~Nesting() {
        if (--g_depth == 0) g_stopped = false;
    }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    // False (and the one message) when this level is past the bound or the bound was hit.
    template <class Describe>
    bool Allowed(Describe&& what) const {
        if (g_stopped) return false;
        if (g_depth <= kMaxEventDepth) return true;
        g_stopped = true;
        Log::Error("Events: event calls nested more than " + std::to_string(kMaxEventDepth) + " deep at " + what() +
                   " (an event list that calls itself?); the calls are stopped");
        return false;
    }
};

std::string CallName(const EventCall& call) {
    if (call.operation) return call.operation->name;
    if (call.field) return call.field->name;
    return "?";
}

std::string DescribeCall(const EventCall& call) {
    const Object* target = call.target.Get();
    return call.className + "." + CallName(call) + " on '" + (target ? target->Path() : std::string("(gone)")) + "'";
}
} // namespace

void EventList::Invoke() const {
    if (m_calls.empty()) return;
    Nesting nesting;
    if (!nesting.Allowed([&] { return DescribeCall(m_calls.front()); })) return;
    // Copy: a call may change the list's owner (destroy it, rewire it).
    std::vector<EventCall> calls = m_calls;
    for (const EventCall& call : calls) {
        if (g_stopped) return;
        Object* target = call.target.Get();
        if (!target) {
            Log::Warning("Events: the target of a call to " + call.className + "." + CallName(call) +
                         " no longer exists");
            continue;
        }
        Component* c = target->GetComponentByClass(call.className);
        if (!c || (!call.operation && !call.field)) {
            Log::Warning("Events: '" + target->Path() + "' has no " + call.className + " to call");
            continue;
        }
        if (call.operation) {
            call.operation->call(*c, call.arg);
            continue;
        }
        std::string error;
        if (!SetField(*c, call.field->name, call.value, &error))
            Log::Warning("Events: cannot set " + DescribeCall(call) + ": " + error);
    }
}

int CallOperation(Object& object, std::string_view name) {
    Nesting nesting;
    if (!nesting.Allowed([&] { return "'" + std::string(name) + "' on '" + object.Path() + "'"; })) return 0;
    int called = 0;
    std::vector<Component*> comps;
    for (auto& c : object.Components()) comps.push_back(c.get());
    for (Component* c : comps) {
        if (g_stopped) break;
        if (!c->Class()) continue;
        const OperationInfo* op = c->Class()->FindOperation(name);
        if (op && op->arg == ArgKind::None) {
            op->call(*c, EventArg{});
            ++called;
        }
    }
    return called;
}

} // namespace dr
