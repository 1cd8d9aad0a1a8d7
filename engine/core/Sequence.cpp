/*
 * Keeps each started coroutine in a reusable slot and resumes it when its wait ends. Start runs a
 * sequence to its first co_await, whose awaiter calls WaitUntil or WaitNextFrame to queue an entry
 * with a fresh ticket. Resume gathers the due entries and runs those whose ticket still matches
 * their slot's. Stopping a sequence leaves its queue entries behind; the ticket check drops them
 * later.
 */
#include "engine/core/Sequence.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Time.h"

namespace dr {

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    assert(p.scheduler && "WaitSeconds: a sequence must be started with StartSequence");
    p.scheduler->WaitUntil(p.slot, seconds);
}

void WaitFrame::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    assert(p.scheduler && "WaitFrame: a sequence must be started with StartSequence");
    p.scheduler->WaitNextFrame(p.slot);
}

Scheduler::~Scheduler() {
    for (auto& s : m_slots)
        if (s.handle) s.handle.destroy();
}

SequenceHandle Scheduler::Start(Component* owner, Sequence seq) {
    Sequence::Handle h = seq.Release();
    // An empty Sequence gives generation 0, which IsRunning rejects because slots begin at
    // generation 1.
    if (!h) return {};
    uint32_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& s = m_slots[slot];
    s.handle = h;
    s.owner = owner;
    s.ticket = 0;
    s.pendingStop = false;
    h.promise().scheduler = this;
    h.promise().slot = slot;
    ++m_live;
    // Taken before the run: a sequence that ends without waiting bumps the generation, so this
    // handle then correctly reads as not running.
    SequenceHandle result{slot, s.generation};
    RunSlot(slot); // runs to the first wait
    return result;
}

void Scheduler::RunSlot(uint32_t slot) {
    uint32_t outer = m_running;
    m_running = slot;
    m_slots[slot].handle.resume();
    // Must come before the Destroy below, which would otherwise only mark the slot as pending.
    m_running = outer;
    // Looked up again after the resume, since a sequence started inside it may have grown m_slots
    // and moved the slots.
    Slot& s = m_slots[slot];
    if (s.handle && (s.handle.done() || s.pendingStop)) Destroy(slot);
}

void Scheduler::Destroy(uint32_t slot) {
    Slot& s = m_slots[slot];
    if (!s.handle) return;
    if (slot == m_running) {
        // Destroying a coroutine from inside itself is undefined: finish it when it suspends.
        s.pendingStop = true;
        return;
    }
    s.handle.destroy();
    s.handle = {};
    s.owner = nullptr;
    s.ticket = 0;
    s.pendingStop = false;
    // Outdates handles to the ended sequence: one holding generation 1 no longer matches once the
    // slot is at 2.
    ++s.generation;
    m_free.push_back(slot);
    --m_live;
}

void Scheduler::Stop(SequenceHandle h) {
    if (IsRunning(h)) Destroy(h.slot);
}

void Scheduler::StopAll(const Component* owner) {
    for (uint32_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].handle && m_slots[i].owner == owner && !m_slots[i].pendingStop) Destroy(i);
}

bool Scheduler::IsRunning(SequenceHandle h) const {
    return h.slot < m_slots.size() && m_slots[h.slot].generation == h.generation && m_slots[h.slot].handle &&
           !m_slots[h.slot].pendingStop;
}

void Scheduler::WaitUntil(uint32_t slot, double seconds) {
    uint64_t t = m_nextTicket++;
    m_slots[slot].ticket = t;
    m_timed.push({m_time.time + seconds, m_time.frameCount, t, slot});
}

void Scheduler::WaitNextFrame(uint32_t slot) {
    uint64_t t = m_nextTicket++;
    m_slots[slot].ticket = t;
    m_frameWaits.push_back({0.0, m_time.frameCount, t, slot});
}

void Scheduler::Resume() {
    m_due.clear();
    const int64_t frame = m_time.frameCount;
    // One-frame waits that began in an earlier frame.
    size_t keep = 0;
    for (const Timed& w : m_frameWaits) {
        if (w.frame < frame) m_due.push_back({w.ticket, w.slot});
        else m_frameWaits[keep++] = w;
    }
    m_frameWaits.resize(keep);
    // Timed waits whose end has been reached; one that began this frame waits for the next.
    std::vector<Timed> notYet;
    while (!m_timed.empty() && m_timed.top().due <= m_time.time) {
        Timed w = m_timed.top();
        m_timed.pop();
        // Tickets are not reused, so an old entry cannot wake a new sequence in the same slot.
        if (m_slots[w.slot].ticket != w.ticket) continue; // stopped or superseded
        // A wait of 0 begun in frame 10 is already due by time, but is held until frame 11.
        if (w.frame >= frame) notYet.push_back(w);
        else m_due.push_back({w.ticket, w.slot});
    }
    // Put back only after the loop, which would otherwise pop the same entries forever.
    for (const Timed& w : notYet) m_timed.push(w);
    std::sort(m_due.begin(), m_due.end(), [](const Due& a, const Due& b) { return a.ticket < b.ticket; });
    // Resuming may start, stop or end other sequences; each entry re-checks its ticket.
    std::vector<Due> due;
    due.swap(m_due);
    for (const Due& d : due) {
        Slot& s = m_slots[d.slot];
        if (!s.handle || s.ticket != d.ticket || s.pendingStop) continue;
        // Cleared before the run, because the sequence may set a new ticket at its next wait.
        s.ticket = 0;
        RunSlot(d.slot);
    }
    due.clear();
    m_due.swap(due);
}

} // namespace dr
