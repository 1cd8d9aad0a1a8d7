#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence Door::UnlockSequence() {
//       co_await WaitSeconds(1.f);     // scaled game time
//       m_locked = false;
//   }
//   StartSequence(UnlockSequence());  // runs at once up to the first wait
//
// Scheduling (the gameplay's timing rests on it):
// - Starting a sequence runs it immediately until its first wait (or its end).
// - Sequences resume in step 4 of a frame, after every per-frame step.
// - WaitSeconds(s) ends in the first LATER frame whose scaled game time has reached the wait's
//   end: a wait of 0 ends in the next frame, and a time scale of 0 holds every wait longer than 0.
// - WaitFrame() ends in the next frame.
// - Sequences due in the same frame resume in the order their waits began.
// - Stopping a sequence destroys it at once (its locals too); a sequence may stop itself or all
//   of its component's sequences, and then ends at its next suspension.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <queue>
#include <vector>

namespace dr {

class Scheduler;
class Component;

class Sequence {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        uint32_t slot = 0;
        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : m_handle(h) {}
    Sequence(Sequence&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = o.m_handle;
            o.m_handle = {};
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (m_handle) m_handle.destroy();
    }
    Handle Release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

private:
    Handle m_handle;
};

// A started sequence; stays valid (and says so) after the sequence has ended or been stopped.
struct SequenceHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool operator==(const SequenceHandle&) const = default;
};

struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// Owns the scene's running sequences and resumes them. One per scene.
class Scheduler {
public:
    explicit Scheduler(const struct Time& time) : m_time(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    SequenceHandle Start(Component* owner, Sequence seq);
    void Stop(SequenceHandle h);
    void StopAll(const Component* owner);
    bool IsRunning(SequenceHandle h) const;
    // Step 4 of the frame: resumes every wait that is due.
    void Resume();
    // Sequences alive (started, not ended or stopped).
    size_t Count() const { return m_live; }

    void WaitUntil(uint32_t slot, double seconds);
    void WaitNextFrame(uint32_t slot);

private:
    struct Slot {
        Sequence::Handle handle;
        Component* owner = nullptr;
        uint32_t generation = 1;
        uint64_t ticket = 0; // ticket of its current wait; stale queue entries differ
        bool pendingStop = false;
    };
    struct Timed {
        double due;
        int64_t frame; // frame in which the wait began: never due in that same frame
        uint64_t ticket;
        uint32_t slot;
        bool operator>(const Timed& o) const { return due != o.due ? due > o.due : ticket > o.ticket; }
    };
    struct Due {
        uint64_t ticket;
        uint32_t slot;
    };

    void RunSlot(uint32_t slot);
    void Destroy(uint32_t slot);

    const Time& m_time;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    std::priority_queue<Timed, std::vector<Timed>, std::greater<Timed>> m_timed;
    std::vector<Timed> m_frameWaits;
    std::vector<Due> m_due;
    uint64_t m_nextTicket = 1;
    size_t m_live = 0;
    uint32_t m_running = UINT32_MAX;
};

} // namespace dr
