/*
 * Drives coroutines and named delayed calls on behalf of components. A started routine runs at
 * once up to its first wait, which records its condition in the coroutine's promise; each
 * scheduler step then finds the innermost waiting routine of an entry and resumes it when that
 * condition holds. Delayed calls sit in a separate list with a due time on either the game or the
 * real clock. Both schedulers mark entries first and erase them later, because the code they run
 * may start, stop or cancel others, and both keep a live count on the owner.
 */
#include "engine/time/Routine.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"

namespace nw {

namespace {
// Frame-time sums drift by a few ulps; a wait of 0.5 s at 60 fps ends on frame 30, not 31.
constexpr double kTimeSlack = 1e-7;

}  // namespace

// ---- Routine

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // The frame held so far is destroyed before the new one is taken, and the source is
        // emptied so that one Routine owns each frame.
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

void Routine::promise_type::unhandled_exception() {
    // Rethrowing the current exception is how its type is recovered here; it is logged and not
    // passed on, and done makes the scheduler treat the routine as finished.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine stopped with an error: ") + e.what());
    } catch (...) {
        Log::Error("A routine stopped with an unknown error");
    }
    done = true;
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    p.done = true;
    // Control passes straight to the parent only if it is really suspended on this child. A child
    // that ends during its first step finds the parent's wait still None and returns to
    // Routine::await_suspend, which continues the parent itself; without this test the parent
    // would be resumed twice.
    if (p.parent && p.parent.promise().wait == WaitKind::Child && p.parent.promise().child == h) {
        promise_type& pp = p.parent.promise();
        pp.child = {};
        pp.wait = WaitKind::None;
        return p.parent;
    }
    return std::noop_coroutine();
}

bool Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    Handle child = h_;
    child.promise().parent = parent;
    // Must not be Child during the first step, or the final awaiter would resume a parent that is
    // still inside this call.
    parent.promise().wait = WaitKind::None;
    child.resume();  // its first step, right away
    // Returning false continues the parent without suspending, so a child that never waits costs
    // no frame.
    if (child.promise().done) return false;
    parent.promise().wait = WaitKind::Child;
    parent.promise().child = child;
    return true;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto& p = h.promise();
    Engine* e = Engine::CurrentOrNull();
    p.wait = kind;
    // Step skips waits recorded in its own frame, so even a wait of 0 seconds set in frame 10
    // resumes in frame 11 at the earliest.
    p.frame = e ? e->clock().frameCount() : 0;
    p.predicate = predicate;
    if (kind == WaitKind::GameTime) p.until = (e ? e->clock().time() : 0.0) + seconds;
    if (kind == WaitKind::RealTime) p.until = (e ? e->clock().realtimeSinceStartup() : 0.0) + seconds;
}

// ---- RoutineScheduler

RoutineScheduler::~RoutineScheduler() {
    // Owners' counts are left alone: the engine destroys its world before this scheduler.
    for (auto& e : entries_)
        if (e->handle) e->handle.destroy();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    // A refused routine is still owned by the parameter, whose destructor frees the frame.
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
        Log::Warning("Coroutine couldn't be started because the game object is inactive", owner);
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->id = nextId_++;
    entry->owner = Ref<Component>(owner);
    entry->ownerRaw = owner;
    entry->handle = routine.release();
    Entry* raw = entry.get();
    // Entries are held by pointer, so raw stays valid even if the first step starts more routines
    // and the vector grows.
    entries_.push_back(std::move(entry));
    // Raised before the first step, since a routine that finishes in it already lowers the count
    // through Destroy.
    ++owner->liveRoutines_;
    const uint64_t id = raw->id;
    // The first step runs now, inside the start call.
    Resume(*raw);
    return RoutineHandle(id);
}

// Resumes the innermost routine: if A awaits B and B awaits C, C runs, and when C ends B continues
// within the same call. Returns false once the whole entry has ended.
bool RoutineScheduler::Resume(Entry& e) {
    // Walk down to the routine that is actually waiting.
    Routine::Handle leaf = e.handle;
    while (leaf.promise().child) leaf = leaf.promise().child;
    leaf.promise().wait = WaitKind::None;
    leaf.promise().predicate = nullptr;
    // While this is set, a routine that stops itself is only marked, because destroying a
    // coroutine frame that is executing is undefined; the check after the resume completes the
    // stop.
    e.running = true;
    leaf.resume();
    e.running = false;
    if (e.stopped || e.handle.promise().done) {
        Destroy(e);
        return false;
    }
    return true;
}

// Can be called repeatedly: the empty handle ends later calls, so the owner's count drops once per
// entry. A child awaited as a temporary lives in its parent's frame and is destroyed with it.
void RoutineScheduler::Destroy(Entry& e) {
    if (!e.handle) return;
    e.stopped = true;
    if (e.running) return;  // it is on the stack: destroyed when it returns
    e.handle.destroy();
    e.handle = {};
    if (Component* c = e.owner.get()) --c->liveRoutines_;
}

void RoutineScheduler::Stop(Component* owner, const RoutineHandle& handle) {
    for (auto& e : entries_)
        if (e->id == handle.id() && e->ownerRaw == owner && !e->stopped) Destroy(*e);
    // Step walks entries_ by index, so erasing during it would shift entries under the loop; Step
    // sweeps at its end instead.
    if (!stepping_) Sweep();
}

void RoutineScheduler::StopAll(Component* owner) {
    // Matched by raw address, because the Ref may already read empty while the owner is being
    // destroyed.
    for (auto& e : entries_)
        if (e->ownerRaw == owner && !e->stopped) {
            if (!e->owner) {
                // The owner is being destroyed: its count no longer matters.
                e->owner = Ref<Component>();
            }
            Destroy(*e);
        }
    if (!stepping_) Sweep();
}

void RoutineScheduler::Sweep() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->handle && !e->running; });
}

// A routine that has stopped itself counts as not running, even while its frame is still on the
// stack.
bool RoutineScheduler::IsRunning(const RoutineHandle& handle) const {
    for (auto& e : entries_)
        if (e->id == handle.id()) return e->handle && !e->stopped;
    return false;
}

size_t RoutineScheduler::count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (e->handle && !e->stopped) ++n;
    return n;
}

void RoutineScheduler::Step(double gameTime, double realTime, uint64_t frame) {
    stepping_ = true;
    // Routines started during this pass land beyond n and are not visited; their first step has
    // already run inside Start.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = *entries_[i];
        if (!e.handle || e.stopped) continue;
        Component* owner = e.owner.get();
        // Inactivity ends a routine for good; it does not resume when the object is activated
        // again.
        if (!owner || !owner->gameObject()->activeInHierarchy()) {
            Destroy(e);
            continue;
        }
        Routine::Handle leaf = e.handle;
        while (leaf.promise().child) leaf = leaf.promise().child;
        auto& p = leaf.promise();
        if (p.frame >= frame && p.wait != WaitKind::None) continue;  // began this frame
        bool ready = false;
        switch (p.wait) {
            case WaitKind::None:
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::GameTime: ready = gameTime + kTimeSlack >= p.until; break;
            case WaitKind::RealTime: ready = realTime + kTimeSlack >= p.until; break;
            case WaitKind::Until: ready = !p.predicate || p.predicate(); break;
            case WaitKind::Child: ready = false; break;
        }
        if (ready && !e.stopped) Resume(*entries_[i]);
    }
    stepping_ = false;
    Sweep();
}

// ---- InvokeScheduler

void InvokeScheduler::Add(Component* owner, std::string name, double delay, double repeatRate, bool realtime,
                          std::function<void()> fn, double gameTime, double realTime) {
    if (!owner) return;
    Entry e;
    e.seq = seq_++;
    e.owner = Ref<Component>(owner);
    e.ownerRaw = owner;
    e.name = std::move(name);
    // The due time belongs to the clock chosen by realtime, and a negative delay counts as 0: at
    // game time 12, a delay of -1 is due at 12.
    e.due = (realtime ? realTime : gameTime) + std::max(0.0, delay);
    e.rate = repeatRate;
    e.realtime = realtime;
    e.fn = std::move(fn);
    ++owner->liveInvokes_;
    entries_.push_back(std::move(e));
}

// Cancels every pending call of this name. Entries are only marked, so a running delayed call can
// cancel others, or its own repeats, without disturbing Step's search; Step erases them.
void InvokeScheduler::Cancel(Component* owner, std::string_view name) {
    for (auto& e : entries_)
        if (e.ownerRaw == owner && e.name == name && !e.cancelled) {
            e.cancelled = true;
            if (Component* c = e.owner.get()) --c->liveInvokes_;
        }
}

void InvokeScheduler::CancelAll(Component* owner) {
    for (auto& e : entries_)
        if (e.ownerRaw == owner && !e.cancelled) {
            e.cancelled = true;
            if (Component* c = e.owner.get()) --c->liveInvokes_;
        }
}

bool InvokeScheduler::IsInvoking(const Component* owner, std::string_view name) const {
    for (auto& e : entries_)
        if (e.ownerRaw == owner && e.name == name && !e.cancelled && e.owner) return true;
    return false;
}
bool InvokeScheduler::IsInvoking(const Component* owner) const {
    for (auto& e : entries_)
        if (e.ownerRaw == owner && !e.cancelled && e.owner) return true;
    return false;
}

void InvokeScheduler::Step(double gameTime, double realTime) {
    // Due calls run in the order they fall due, ties in the order they were asked for.
    std::vector<size_t> due;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // Only a cancelled call or a dead owner is passed over, so calls of an inactive object
        // still run.
        if (e.cancelled || !e.owner) continue;
        if ((e.realtime ? realTime : gameTime) + kTimeSlack >= e.due) due.push_back(i);
    }
    std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
        if (entries_[a].due != entries_[b].due) return entries_[a].due < entries_[b].due;
        return entries_[a].seq < entries_[b].seq;
    });
    // Called functions may add entries and reallocate the vector, so each due call is remembered
    // by seq and looked up again; one cancelled by an earlier call is then skipped.
    std::vector<uint64_t> seqs;
    for (size_t i : due) seqs.push_back(entries_[i].seq);
    for (uint64_t seq : seqs) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.seq == seq; });
        if (it == entries_.end() || it->cancelled || !it->owner) continue;
        // Copied, since the entry may move in memory while the function runs.
        std::function<void()> fn = it->fn;
        if (it->rate > 0) {
            // Advances from the old due time, not from now, so repeats don't drift. One step runs
            // an entry once: due at 1.0 with rate 0.1, a step at 1.35 runs it and leaves 1.1, and
            // later steps catch up one call each.
            it->due += it->rate;
        } else {
            // Marked before the call, so IsInvoking no longer counts this entry inside its own
            // function.
            it->cancelled = true;
            if (Component* c = it->owner.get()) --c->liveInvokes_;
        }
        if (fn) fn();
    }
    std::erase_if(entries_, [](const Entry& e) { return e.cancelled || !e.owner; });
}

// ---- Component's routine and delayed-call API

RoutineHandle Component::StartCoroutine(Routine routine) {
    // Starting needs a running engine, while StopAllCoroutines and the cancel calls do nothing
    // without one.
    return Engine::Current().routines().Start(this, std::move(routine));
}
void Component::StopCoroutine(const RoutineHandle& handle) { Engine::Current().routines().Stop(this, handle); }
void Component::StopAllCoroutines() {
    if (Engine* e = Engine::CurrentOrNull()) e->routines().StopAll(this);
}

void Component::Invoke(std::string name, float delay, std::function<void()> fn) {
    Engine& e = Engine::Current();
    e.invokes().Add(this, std::move(name), delay, 0, false, std::move(fn), e.clock().time(), e.clock().realtimeSinceStartup());
}
void Component::InvokeRealtime(std::string name, float delay, std::function<void()> fn) {
    Engine& e = Engine::Current();
    e.invokes().Add(this, std::move(name), delay, 0, true, std::move(fn), e.clock().time(), e.clock().realtimeSinceStartup());
}
void Component::InvokeRepeating(std::string name, float delay, float rate, std::function<void()> fn) {
    Engine& e = Engine::Current();
    // Step takes a rate of 0 or less as a single call, so such a rate is refused here rather than
    // running once.
    if (rate <= 0) {
        Log::Error("InvokeRepeating: the repeat rate must be above 0 (" + name + ")", this);
        return;
    }
    e.invokes().Add(this, std::move(name), delay, rate, false, std::move(fn), e.clock().time(), e.clock().realtimeSinceStartup());
}
void Component::CancelInvoke(std::string_view name) {
    if (Engine* e = Engine::CurrentOrNull()) e->invokes().Cancel(this, name);
}
void Component::CancelInvoke() {
    if (Engine* e = Engine::CurrentOrNull()) e->invokes().CancelAll(this);
}
bool Component::IsInvoking(std::string_view name) const {
    Engine* e = Engine::CurrentOrNull();
    return e && e->invokes().IsInvoking(this, name);
}
bool Component::IsInvoking() const {
    Engine* e = Engine::CurrentOrNull();
    return e && e->invokes().IsInvoking(this);
}

}  // namespace nw
