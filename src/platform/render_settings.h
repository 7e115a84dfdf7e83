#pragma once
// Scene-wide look: fog, sky and ambient light.
#include <memory>
#include <string>

#include "platform/math.h"

namespace engine {

struct Material;

struct RenderSettings {
  bool fog = false;
  Color fog_color = Color::white();
  float fog_density = 0.01f;
  std::shared_ptr<Material> skybox;
  Color ambient_light = {0.2f, 0.2f, 0.2f, 1};
};

}  // namespace engine
