#include "enemies/movingTankChain.h"

#include "enemies/movingWheels.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"

void movingTankChain::on_frame() {
  const engine::NavMeshAgent* a = agent.get();
  if (!a || a->velocity().length() <= 0) {
    movingWheels::f = false;
    return;
  }
  // This tread's own copy of the material, so only the tank that moves scrolls.
  if (auto* tread = object().get<engine::Renderer>())
    tread->own_material().main_texture_offset = {0.f, static_cast<float>(world().time())};
  movingWheels::f = true;
}
