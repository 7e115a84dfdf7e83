#pragma once
// The benchmarks' battlefield ground: 1 km of gently rolling height field centred on the
// origin.
#include <cmath>

#include "platform/physics/physics.h"
#include "platform/world.h"

inline engine::Object& make_rolling_ground(engine::World& world) {
  auto hf = engine::HeightField::flat(501, 501, {2, 1, 2});
  for (int z = 0; z < hf->rows; ++z)
    for (int x = 0; x < hf->columns; ++x)
      hf->heights[static_cast<size_t>(z * hf->columns + x)] =
          1.5f * std::sin(static_cast<float>(x) * 0.05f) * std::cos(static_cast<float>(z) * 0.04f);
  engine::Object& ground = world.create("Ground");
  ground.set_position({-500, 0, -500});
  ground.add<engine::Collider>().set_height_field(hf);
  return ground;
}
