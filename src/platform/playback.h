#pragma once
// Pieces shared by the time-based models (sounds, animations, tweens, effects): a play
// head counted in integer ticks, run-time state that a copy starts without, and the list
// of running models that their system walks each frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/entity.h"
#include "platform/ticks.h"

namespace engine::detail {

using engine::to_ticks;

// Ticks of a frame played at a rate (pitch, speed): the frame's own ticks scaled, so that
// a double rate ends a clip on exactly half the frames.
inline int64_t to_ticks(double seconds, double rate) {
  if (!(rate > 0)) return 0;  // negative, zero or NaN rates hold still
  if (rate == 1) return to_ticks(seconds);
  return std::llround(static_cast<double>(to_ticks(seconds)) * std::min(rate, 1e3));
}

// Position along a timeline. A head started during frame N first moves in frame N+1:
// the frame time of frame N+1 is the time that passed since it started.
class Playhead {
 public:
  enum class Step { kNone, kWrapped, kEnded };

  void start(uint64_t frame) {
    ticks_ = 0;
    state_ = State::kPlaying;
    frame_ = frame;
  }
  void stop() {
    ticks_ = 0;
    state_ = State::kStopped;
  }
  void pause() {
    if (state_ == State::kPlaying) state_ = State::kPaused;
  }
  void resume(uint64_t frame) {
    if (state_ != State::kPaused) return;
    state_ = State::kPlaying;
    frame_ = frame;
  }
  bool playing() const { return state_ == State::kPlaying; }
  bool paused() const { return state_ == State::kPaused; }
  bool stopped() const { return state_ == State::kStopped; }
  double seconds() const { return static_cast<double>(ticks_) * 1e-9; }
  void seek(double seconds, double length) { ticks_ = std::min(to_ticks(seconds), to_ticks(length)); }

  // Moves on by a frame's ticks on a timeline of the given length. A head that does not
  // loop stops at the end and stays there until it is started again.
  Step advance(int64_t ticks, double length, bool loop, uint64_t frame) {
    if (state_ != State::kPlaying || frame == frame_) return Step::kNone;
    ticks_ += ticks;
    const int64_t end = to_ticks(length);
    if (ticks_ < end) return Step::kNone;
    if (loop) {
      ticks_ = end > 0 ? ticks_ % end : 0;
      return Step::kWrapped;
    }
    ticks_ = end;
    state_ = State::kStopped;
    return Step::kEnded;
  }

 private:
  enum class State { kStopped, kPlaying, kPaused };
  int64_t ticks_ = 0;
  State state_ = State::kStopped;
  uint64_t frame_ = 0;
};

// Run-time state of a component. A copy made from a template starts as authored, not
// half-way through whatever the template was doing.
template <class T>
class Fresh {
 public:
  Fresh() = default;
  Fresh(const Fresh&) {}
  Fresh& operator=(const Fresh&) {
    value_ = T{};
    return *this;
  }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
};

// The running models a system advances. Entries read as none once their component is
// destroyed; removal during a walk only blanks the entry, so the walk stays valid.
template <class T>
class Roster {
 public:
  void add(T& item) {
    for (const auto& r : items_)
      if (r.get() == &item) return;
    items_.emplace_back(&item);
  }
  void remove(const T& item) {
    for (auto& r : items_)
      if (r.get() == &item) r = nullptr;
    if (walking_ == 0) compact();
  }
  bool contains(const T& item) const {
    return std::any_of(items_.begin(), items_.end(), [&](const Ref<T>& r) { return r.get() == &item; });
  }
  // Visits the entries present when the walk begins; ones added meanwhile wait a frame.
  template <class F>
  void for_each(F&& fn) {
    ++walking_;
    const size_t n = items_.size();
    for (size_t i = 0; i < n; ++i)
      if (T* t = items_[i].get()) fn(*t);
    if (--walking_ == 0) compact();
  }
  size_t size() const { return items_.size(); }

 private:
  void compact() {
    std::erase_if(items_, [](const Ref<T>& r) { return !r; });
  }
  std::vector<Ref<T>> items_;
  int walking_ = 0;
};

}  // namespace engine::detail
