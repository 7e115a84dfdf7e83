/*
 * Runs coroutines in slices between waits, and delayed calls beside them. A started sequence runs
 * at once up to its first wait; the awaitable then finds the scheduler through g_active and files
 * the sequence's id in a timer heap or the polled list. Once the clocks have moved on,
 * resume_due() gathers the ids that are due and hands each to run(), which also retires sequences
 * that ended. Heaps and lists hold ids rather than pointers, so an id left behind by a stopped
 * sequence is simply not found.
 */
#include "platform/sequence.h"

#include "platform/ticks.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
Scheduler* g_active = nullptr;

// The standard heap functions keep the greatest element in front, so the comparison is reversed:
// of ids 2 and 3 due at the same tick, 2 comes out first.
bool later(const auto& a, const auto& b) {  // min-heap order: due, then start order
  return a.due_ns != b.due_ns ? a.due_ns > b.due_ns : a.id > b.id;
}
}  // namespace

Scheduler* Scheduler::active() { return g_active; }

void WaitSeconds::await_suspend(std::coroutine_handle<> h) const {
  Scheduler::active()->suspend_current(h, *this);
}
void WaitUntil::await_suspend(std::coroutine_handle<> h) const {
  Scheduler::active()->suspend_current(h, *this);
}

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
  for (auto& [id, e] : entries_)
    if (e.root) e.root.destroy();
  entries_.clear();
  by_owner_.clear();
  scaled_.clear();
  unscaled_.clear();
  until_.clear();
  invokes_.clear();
}

// The body runs before this returns, so a short sequence may already be over and its handle no
// longer running. An empty sequence gives the null handle, id 0.
SequenceHandle Scheduler::start(Component* owner, Sequence sequence) {
  if (!sequence) return {};
  const uint64_t id = next_id_++;
  Entry& e = entries_[id];
  e.id = id;
  e.owner = owner;
  e.root = sequence.release();
  by_owner_[owner].push_back(id);
  run(e, e.root);
  return {id};
}

// A resumed sequence may start another, which nests run(), so the outer scheduler and entry are
// put back afterwards. The reference to the entry survives such inserts because unordered_map
// never moves its elements.
void Scheduler::run(Entry& e, std::coroutine_handle<> h) {
  Scheduler* prev_active = g_active;
  Entry* prev = current_;
  g_active = this;
  current_ = &e;
  e.resuming = true;
  h.resume();
  e.resuming = false;
  current_ = prev;
  g_active = prev_active;
  if (e.cancelled || e.root.done()) {
    // Taken before finish() destroys the frame that holds the promise.
    std::exception_ptr error = e.root.done() ? e.root.promise().error : nullptr;
    finish(e.id);
    if (error) std::rethrow_exception(error);
  }
}

void Scheduler::finish(uint64_t id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Entry& e = it->second;
  if (e.resuming) {  // a sequence that stopped itself ends at its next wait
    e.cancelled = true;
    return;
  }
  if (auto o = by_owner_.find(e.owner); o != by_owner_.end()) {
    auto& ids = o->second;
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    if (ids.empty()) by_owner_.erase(o);
  }
  Sequence::Handle root = e.root;
  entries_.erase(it);
  root.destroy();  // destroys nested sequences held in its frame too
}

void Scheduler::stop(const Component* owner, SequenceHandle handle) {
  auto it = entries_.find(handle.id);
  if (it != entries_.end() && it->second.owner == owner) finish(handle.id);
}

void Scheduler::stop_all(const Component* owner) {
  auto o = by_owner_.find(owner);
  if (o == by_owner_.end()) return;
  // A copy, since finish() edits the owner's list and erases it when empty.
  const std::vector<uint64_t> ids = o->second;
  for (uint64_t id : ids) finish(id);
}

void Scheduler::suspend_current(std::coroutine_handle<> leaf, const WaitSeconds& w) {
  Entry& e = *current_;
  e.leaf = leaf;
  if (e.cancelled) return;
  // The frame bound makes even a zero wait last: next_frame() called in frame 10 is due at once by
  // time, but resumes in frame 11 at the earliest.
  const Timer t{(w.unscaled ? clocks_.unscaled_ns : clocks_.game_ns) + to_ticks(w.seconds), clocks_.frame + 1,
                e.id};
  auto& heap = w.unscaled ? unscaled_ : scaled_;
  heap.push_back(t);
  std::push_heap(heap.begin(), heap.end(), [](const Timer& a, const Timer& b) { return later(a, b); });
}

void Scheduler::suspend_current(std::coroutine_handle<> leaf, const WaitUntil& w) {
  Entry& e = *current_;
  e.leaf = leaf;
  e.until = w.done;
  if (!e.cancelled) until_.push_back(e.id);
}

void Scheduler::pop_due(std::vector<Timer>& heap, int64_t now, std::vector<uint64_t>& out) {
  auto cmp = [](const Timer& a, const Timer& b) { return later(a, b); };
  not_yet_.clear();
  while (!heap.empty() && heap.front().due_ns <= now) {
    std::pop_heap(heap.begin(), heap.end(), cmp);
    const Timer t = heap.back();
    heap.pop_back();
    // Set aside until the loop ends; pushed straight back, it would return to the front and the
    // loop would never finish.
    if (t.min_frame > clocks_.frame) not_yet_.push_back(t);
    else out.push_back(t.id);
  }
  for (const Timer& t : not_yet_) {
    heap.push_back(t);
    std::push_heap(heap.begin(), heap.end(), cmp);
  }
}

void Scheduler::resume_due() {
  batch_.clear();
  pop_due(scaled_, clocks_.game_ns, batch_);
  pop_due(unscaled_, clocks_.unscaled_ns, batch_);
  if (!until_.empty()) {
    // Swapped out so that until_ can be refilled with the waits whose condition is still false.
    waiting_.swap(until_);
    for (uint64_t id : waiting_) {
      auto it = entries_.find(id);
      if (it == entries_.end()) continue;
      if (it->second.until && it->second.until()) batch_.push_back(id);
      else until_.push_back(id);
    }
    waiting_.clear();
  }
  // Ids rise in start order, so sorting merges both clocks and the conditions into that one order.
  std::sort(batch_.begin(), batch_.end());
  due_.assign(batch_.begin(), batch_.end());  // resumed sequences may start others
  for (uint64_t id : due_) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.cancelled) continue;
    Entry& e = it->second;
    // Cleared before resuming, because the sequence may set a new condition while it runs.
    e.until = nullptr;
    run(e, e.leaf);
  }
}

void Scheduler::invoke(Component* owner, std::string name, double delay_seconds, std::function<void()> call) {
  invokes_.push_back({next_invoke_++, owner, std::move(name), clocks_.game_ns + to_ticks(delay_seconds),
                      clocks_.frame + 1, std::move(call)});
}

void Scheduler::cancel_invoke(const Component* owner, const std::string& name) {
  for (auto& i : invokes_)
    if (i.owner == owner && i.name == name) i.cancelled = true;
}

void Scheduler::cancel_invokes(const Component* owner) {
  for (auto& i : invokes_)
    if (i.owner == owner) i.cancelled = true;
}

bool Scheduler::is_invoking(const Component* owner, const std::string& name) const {
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](const Invoke& i) { return !i.cancelled && i.owner == owner && i.name == name; });
}

void Scheduler::run_due_invokes() {
  if (invokes_.empty()) return;
  std::vector<uint64_t> due;
  for (const auto& i : invokes_)
    if (!i.cancelled && i.due_ns <= clocks_.game_ns && i.min_frame <= clocks_.frame) due.push_back(i.order);
  for (uint64_t order : due) {
    // Earlier calls may add or cancel requests, so look each one up again.
    auto it =
        std::find_if(invokes_.begin(), invokes_.end(), [&](const Invoke& i) { return i.order == order; });
    if (it == invokes_.end() || it->cancelled) continue;
    // Marked before the call, so is_invoking() is already false inside it and the call may ask for
    // itself again.
    it->cancelled = true;
    // Moved out first, as a new request made by the call can reallocate invokes_ and invalidate
    // the iterator.
    auto call = std::move(it->call);
    if (call) call();
  }
  std::erase_if(invokes_, [](const Invoke& i) { return i.cancelled; });
}

}  // namespace engine
