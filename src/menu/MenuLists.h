#pragma once
// Switching entries of the menu's authored lists. A position the scene does not have, or
// an entry that is gone, is skipped: the menu goes on without it.
#include <cstddef>
#include <vector>

#include "platform/entity.h"
#include "platform/object.h"

namespace menu_lists {

template <class T>
T* At(const std::vector<engine::Ref<T>>& list, int index) {
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get() : nullptr;
}

inline void SetActive(const engine::Ref<engine::Object>& object, bool on) {
  if (engine::Object* o = object.get()) o->set_active(on);
}

inline void SetActive(const std::vector<engine::Ref<engine::Object>>& list, int index, bool on) {
  if (engine::Object* o = At(list, index)) o->set_active(on);
}

inline void SetAllActive(const std::vector<engine::Ref<engine::Object>>& list, bool on) {
  for (const auto& entry : list) SetActive(entry, on);
}

// The first component of a kind on a list entry (the scroll view on the level list,
// the button on a hint box ...).
template <class T>
T* On(const std::vector<engine::Ref<engine::Object>>& list, int index) {
  engine::Object* o = At(list, index);
  return o ? o->get<T>() : nullptr;
}

}  // namespace menu_lists
