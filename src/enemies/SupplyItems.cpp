/*
 * Hides items through their renderers, leaving the objects active, and turns them on the level.
 */
#include "enemies/SupplyItems.h"

#include <vector>

#include "platform/render.h"

namespace SupplyItems {

void ShowMesh(engine::Object& item, bool shown) {
  std::vector<engine::Renderer*> renderers;
  item.get_all_in_children<engine::Renderer>(renderers, true);
  for (engine::Renderer* r : renderers) r->set_enabled(shown);
}

void FaceLevel(engine::Object& o, engine::Vec3 target) {
  engine::Vec3 to = target - o.position();
  to.y = 0;
  // A target straight above or below leaves no level direction, so the object keeps its rotation.
  if (to.length() < 1e-4f) return;
  o.set_rotation(engine::Quat::look_rotation(to));
}

}  // namespace SupplyItems
