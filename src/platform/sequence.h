#pragma once
// Timed sequences as C++20 coroutines, and the scheduler that resumes them between
// frames. A sequence is started by a component and belongs to its object.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Component;

struct SequenceHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const SequenceHandle&) const = default;
};

// Return type of a sequence coroutine. Awaiting one from another sequence runs it as
// a step of the caller, which resumes when it ends.
class [[nodiscard]] Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  Handle release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  // co_await of a nested sequence.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
    handle_.promise().continuation = caller;
    return handle_;
  }
  void await_resume() const {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
  }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Awaitables. Waits count game time unless said otherwise; none resumes in the frame
// that started it.
struct WaitSeconds {
  double seconds = 0;
  bool unscaled = false;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> done;
  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

inline WaitSeconds wait(double seconds) { return {seconds, false}; }
inline WaitSeconds wait_unscaled(double seconds) { return {seconds, true}; }
inline WaitSeconds next_frame() { return {0.0, false}; }
inline WaitUntil wait_until(std::function<bool()> done) { return {std::move(done)}; }

// Clocks read by the scheduler, in integer nanoseconds so that waits do not drift.
struct Clocks {
  int64_t game_ns = 0;
  int64_t unscaled_ns = 0;
  uint64_t frame = 0;
};

class Scheduler {
 public:
  explicit Scheduler(const Clocks& clocks) : clocks_(clocks) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  SequenceHandle start(Component* owner, Sequence sequence);
  void stop(const Component* owner, SequenceHandle handle);
  void stop_all(const Component* owner);
  bool running(SequenceHandle handle) const { return entries_.count(handle.id) != 0; }
  size_t sequence_count() const { return entries_.size(); }

  void invoke(Component* owner, std::string name, double delay_seconds, std::function<void()> call);
  void cancel_invoke(const Component* owner, const std::string& name);
  void cancel_invokes(const Component* owner);
  bool is_invoking(const Component* owner, const std::string& name) const;

  // Resumes every sequence that is due, in the order they were started.
  void resume_due();
  // Runs every delayed call that is due, in the order they were asked for.
  void run_due_invokes();
  // Ends everything; nothing resumes after this.
  void clear();

  // Used by the awaitables.
  void suspend_current(std::coroutine_handle<> leaf, const WaitSeconds& w);
  void suspend_current(std::coroutine_handle<> leaf, const WaitUntil& w);
  static Scheduler* active();

 private:
  enum class Wake { scaled, unscaled, until };
  struct Entry {
    uint64_t id = 0;
    const Component* owner = nullptr;
    Sequence::Handle root;
    std::coroutine_handle<> leaf;
    std::function<bool()> until;
    bool cancelled = false;
    bool resuming = false;
  };
  struct Timer {
    int64_t due_ns;
    uint64_t min_frame;
    uint64_t id;
  };
  struct Invoke {
    uint64_t order;
    const Component* owner;
    std::string name;
    int64_t due_ns;
    uint64_t min_frame;
    std::function<void()> call;
    bool cancelled = false;
  };

  void run(Entry& e, std::coroutine_handle<> h);
  void finish(uint64_t id);
  void pop_due(std::vector<Timer>& heap, int64_t now, std::vector<uint64_t>& out);

  const Clocks& clocks_;
  uint64_t next_id_ = 1;
  std::unordered_map<uint64_t, Entry> entries_;
  std::unordered_map<const Component*, std::vector<uint64_t>> by_owner_;
  std::vector<Timer> scaled_, unscaled_;
  std::vector<uint64_t> until_;
  std::vector<uint64_t> batch_;
  // Lists resume_due() works through, kept with their room from frame to frame.
  std::vector<uint64_t> waiting_, due_;
  std::vector<Timer> not_yet_;
  Entry* current_ = nullptr;
  std::vector<Invoke> invokes_;
  uint64_t next_invoke_ = 1;
};

}  // namespace engine
