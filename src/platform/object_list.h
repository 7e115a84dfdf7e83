#pragma once
// Switching entries of authored lists of scene objects. A position the scene does not
// have, or an entry that is gone, is skipped: the game goes on without it.
#include <concepts>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/entity.h"
#include "platform/object.h"

namespace engine::lists {

template <class T, std::integral I>
T* at(const std::vector<Ref<T>>& list, I index) {
  return std::cmp_greater_equal(index, 0) && std::cmp_less(index, list.size())
             ? list[static_cast<size_t>(index)].get()
             : nullptr;
}

inline void set_active(const Ref<Object>& object, bool on) {
  if (Object* o = object.get()) o->set_active(on);
}

template <std::integral I>
void set_active(const std::vector<Ref<Object>>& list, I index, bool on) {
  if (Object* o = at(list, index)) o->set_active(on);
}

inline void set_all_active(const std::vector<Ref<Object>>& list, bool on) {
  for (const auto& entry : list) set_active(entry, on);
}

// The first component of a kind on a list entry.
template <class T, std::integral I>
T* component_at(const std::vector<Ref<Object>>& list, I index) {
  Object* o = at(list, index);
  return o ? o->get<T>() : nullptr;
}

// Enables or disables a component (a text, a camera ...), when it is there.
template <class T>
void enable(T* component, bool on) {
  if (component) component->set_enabled(on);
}

template <class T>
void enable(const Ref<T>& component, bool on) {
  enable(component.get(), on);
}

}  // namespace engine::lists
