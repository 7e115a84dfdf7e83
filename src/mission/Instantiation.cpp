/*
 * Fills the grid in the x-y plane, from (0, 0, 0) to (4, 4, 0); without a template nothing is
 * made.
 */
#include "mission/Instantiation.h"

#include "platform/world.h"

void Instantiation::on_start() {
  engine::Object* templ = tank.get();
  if (!templ) return;
  constexpr int kRows = 5, kColumns = 5;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      world().instantiate(*templ, {static_cast<float>(c), static_cast<float>(r), 0.f}, engine::Quat{});
}
