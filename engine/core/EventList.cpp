#include "engine/core/EventList.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace dr {

void EventList::Invoke() const {
    // Copy: a call may change the list's owner (destroy it, rewire it).
    std::vector<EventCall> calls = m_calls;
    for (const EventCall& call : calls) {
        Object* target = call.target.Get();
        if (!target) {
            Log::Warning("Events: the target of a call to " + call.className + "." +
                         (call.operation ? call.operation->name : std::string("?")) + " no longer exists");
            continue;
        }
        Component* c = target->GetComponentByClass(call.className);
        if (!c || !call.operation) {
            Log::Warning("Events: '" + target->Path() + "' has no " + call.className + " to call");
            continue;
        }
        call.operation->call(*c, call.arg);
    }
}

int CallOperation(Object& object, std::string_view name) {
    int called = 0;
    std::vector<Component*> comps;
    for (auto& c : object.Components()) comps.push_back(c.get());
    for (Component* c : comps) {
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
