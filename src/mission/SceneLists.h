#pragma once
// Switching entries of the authored scene lists. A position the scene does not have, or
// an entry that is gone, is skipped: the mission goes on without it.
#include <cstddef>
#include <vector>

#include "platform/entity.h"
#include "platform/object.h"

namespace scene_lists {

template <class T>
T* At(const std::vector<engine::Ref<T>>& list, size_t index) {
  return index < list.size() ? list[index].get() : nullptr;
}

inline void SetActive(const engine::Ref<engine::Object>& object, bool on) {
  if (engine::Object* o = object.get()) o->set_active(on);
}

inline void SetActive(const std::vector<engine::Ref<engine::Object>>& list, size_t index, bool on) {
  if (engine::Object* o = At(list, index)) o->set_active(on);
}

inline void SetAllActive(const std::vector<engine::Ref<engine::Object>>& list, bool on) {
  for (const auto& entry : list) SetActive(entry, on);
}

// Enables or disables a component (a text, a camera ...), when it is there.
template <class T>
void SetEnabled(T* component, bool on) {
  if (component) component->set_enabled(on);
}

template <class T>
void SetEnabled(const engine::Ref<T>& component, bool on) {
  SetEnabled(component.get(), on);
}

}  // namespace scene_lists
