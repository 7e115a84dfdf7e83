#pragma once
// Particles of the effects as billboards. Each particle is a function of the effect's
// play time, so a paused game shows the smoke where it stood and nothing is simulated.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

namespace engine {
class ParticleSystem;
}

namespace engine::frontend {

enum class EffectStyle { kSmoke, kFire, kExplosion, kMuzzle };

// The look an effect's object name asks for ("HVY_Explosion", "FireOnTank" ...).
EffectStyle style_for(const std::string& name);

struct Particle {
  Vec3 position;
  float size = 1.f;
  Color color;
};

// Appends the particles alive at the effect's current time.
void emit_particles(const ParticleSystem& effect, EffectStyle style, Vec3 origin, uint32_t seed,
                    std::vector<Particle>& out);

// How bright an explosion flashes at this time of its effect, 0..1.
float flash_of(const ParticleSystem& effect, EffectStyle style);

}  // namespace engine::frontend
