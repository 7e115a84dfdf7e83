#pragma once
// Process-wide fields of the game that live for one run of the application. Each
// registers itself so that a fresh run puts every one back to its first value.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

class StaticRegistry {
 public:
  static void add(std::function<void()> reset) { resets().push_back(std::move(reset)); }
  static void reset_all() {
    for (auto& r : resets()) r();
  }

 private:
  static std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
  }
};

template <class T>
class Static {
 public:
  Static(T initial = T{}) : initial_(initial), value_(std::move(initial)) {
    StaticRegistry::add([this] { value_ = initial_; });
  }
  Static(const Static&) = delete;
  Static& operator=(const Static&) = delete;
  Static& operator=(T v) {
    value_ = std::move(v);
    return *this;
  }
  operator T&() { return value_; }
  operator const T&() const { return value_; }
  T& get() { return value_; }
  const T& get() const { return value_; }
  T* operator->() { return &value_; }

 private:
  T initial_;
  T value_;
};

}  // namespace engine
