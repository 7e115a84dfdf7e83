/*
 * Scrolls a belt texture by the world clock and raises the shared wheel flag each frame.
 */
#include "scenery/MoveChain_L8_Anim.h"

#include "enemies/movingWheels.h"
#include "platform/render.h"
#include "platform/world.h"

void MoveChain_L8_Anim::on_frame() {
  if (engine::Object* chain = agent.get())
    if (auto* belt = chain->get<engine::Renderer>())
      belt->own_material().main_texture_offset = {0.f, static_cast<float>(world().time())};
  // Set outside the checks, so a missing chain or renderer does not stop the wheels.
  movingWheels::f = true;
}
