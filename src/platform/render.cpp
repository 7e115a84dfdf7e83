/*
 * Manages a renderer's first material, projects world points onto the screen and moves particle
 * effects forward. An effect joins the EffectSystem's roster when enabled or played; frame_step
 * then advances it with the world's frame count, and disabling or destroying it takes it off. The
 * ownership flag decides whether own_material hands out the first slot as it is or copies it
 * first.
 */
#include "platform/render.h"

#include <cmath>

#include "platform/world.h"

namespace engine {

// Advances the particle effects that are running, on game time.
class EffectSystem : public System {
 public:
  using System::System;
  void add(ParticleSystem& p) { effects_.add(p); }
  void remove(const ParticleSystem& p) { effects_.remove(p); }
  void frame_step(double dt) override {
    const uint64_t frame = world_.frame_count();
    effects_.for_each([&](ParticleSystem& p) { p.advance(dt, frame); });
  }

 private:
  detail::Roster<ParticleSystem> effects_;
};

// ---------------------------------------------------------------------------
// Renderer

namespace {

// A renderer's own copy of a material, named as such.
Material instance_of(const Material& m) {
  Material copy = m;
  copy.name += " (Instance)";
  return copy;
}

}  // namespace

void Renderer::set_material(std::shared_ptr<Material> m) {
  if (materials.empty()) materials.push_back(std::move(m));
  else materials.front() = std::move(m);
  *owns_first_ = false;
}

Material& Renderer::own_material() {
  if (materials.empty() || !materials.front()) {
    set_material(std::make_shared<Material>());
  } else if (!*owns_first_) {
    // The copy is finished before the slot drops the old pointer, so the source may have no other
    // holder. Later calls skip this step, so "Steel" becomes "Steel (Instance)" only once.
    materials.front() = std::make_shared<Material>(instance_of(*materials.front()));
  }
  *owns_first_ = true;
  return *materials.front();
}

Material& Renderer::own_copy_of(const std::shared_ptr<Material>& shared) {
  // With a second holder, writing over the copy would change that holder's look too. A null
  // `shared` takes the path below and ends as a new default material.
  if (shared && *owns_first_ && !materials.empty() && materials.front() != shared &&
      materials.front().use_count() == 1) {
    Material& mine = *materials.front();
    mine = instance_of(*shared);
    return mine;
  }
  set_material(shared);
  return own_material();
}

// ---------------------------------------------------------------------------
// Camera

Camera* Camera::main(const World& world) {
  Camera* first = nullptr;
  for (Camera* c : world.find_all<Camera>()) {
    if (!c->running()) continue;
    if (c->object().compare_tag("MainCamera")) return c;
    // Only a fallback: the loop goes on, since a tagged running camera may come later.
    if (!first) first = c;
  }
  return first;
}

std::optional<Vec2> Camera::world_to_screen(Vec3 world_point, Vec2 screen) const {
  const Object& eye = object();
  const Vec3 local = eye.rotation().conjugate() * (world_point - eye.position());
  const Vec2 half = screen * 0.5f;
  if (orthographic) {
    // At size 5 on a 1920 by 1080 screen this is 540 / 5 = 108, so a point 2 m to the right lands
    // at x = 960 + 216 = 1176.
    const float units = orthographic_size > 0 ? half.y / orthographic_size : 0.f;
    return Vec2{half.x + local.x * units, half.y + local.y * units};
  }
  // Zero depth would divide by zero below, and negative depth would mirror the point through the
  // centre.
  if (local.z <= 0.f) return std::nullopt;
  // Half the screen height covers tan(fov / 2) at unit depth.
  const float tangent = std::tan(field_of_view * 0.5f * kDeg2Rad);
  if (!(tangent > 0.f)) return std::nullopt;
  const float units = half.y / (tangent * local.z);
  return Vec2{half.x + local.x * units, half.y + local.y * units};
}

// ---------------------------------------------------------------------------
// ParticleSystem

bool ParticleSystem::play() {
  if (destroyed() || !enabled() || !object().active_in_hierarchy()) return false;
  world().system<EffectSystem>().add(*this);
  if (!run_->playing()) run_->start(world().frame_count());
  return true;
}

void ParticleSystem::stop() { run_->stop(); }

void ParticleSystem::on_enable() {
  world().system<EffectSystem>().add(*this);
  if (play_on_awake) play();
}

void ParticleSystem::on_disable() {
  stop();
  if (auto* s = world().find_system<EffectSystem>()) s->remove(*this);
}

void ParticleSystem::on_destroy() {
  if (auto* s = world().find_system<EffectSystem>()) s->remove(*this);
}

void ParticleSystem::advance(double dt, uint64_t frame) {
  if (!running()) {
    // Played before its enable moment, then switched off before that moment came.
    stop();
    // Called from inside frame_step's for_each, so the roster must allow removal during the walk.
    world().system<EffectSystem>().remove(*this);
    return;
  }
  run_->advance(detail::to_ticks(dt), duration, loop, frame);
}

}  // namespace engine
