#pragma once
// The render model: materials, meshes, renderers, lights, cameras and particle effects.
// The logic drives them and tests read them; the window draws them later.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/playback.h"

namespace engine {

class World;
class EffectSystem;

// A material is an asset: every renderer given the same one shares it through a
// std::shared_ptr, so a change to it shows on all of them at once.
struct Material {
  std::string name;
  std::string shader;
  std::string texture;  // main texture
  Vec2 main_texture_offset{};
  Vec2 main_texture_scale{1, 1};
  Color color = Color::white();  // tint
  Color emission_color = Color::black();
  // The second colour of the procedural looks: a tank's stripe or turret band.
  Color accent_color = {0.86f, 0.82f, 0.64f, 1.f};
  std::set<std::string> keywords;

  void enable_keyword(const std::string& keyword) { keywords.insert(keyword); }
  void disable_keyword(const std::string& keyword) { keywords.erase(keyword); }
  bool is_keyword_enabled(const std::string& keyword) const { return keywords.count(keyword) != 0; }
};

// A mesh asset, shared like a material. Triangle data is optional: most meshes are
// known by name until the window loads them.
struct Mesh {
  std::string name;
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  // Fills vertices and indices when the mesh is first drawn: a scene may carry meshes it
  // seldom shows (the mission scene holds every mission's ground), and a run without a
  // window shows none.
  std::function<void(Mesh&)> make;
  // The triangles, made now if they were left to be made when needed.
  Mesh& made() {
    if (make) std::exchange(make, nullptr)(*this);
    return *this;
  }
  size_t triangle_count() const { return indices.size() / 3; }
};

inline std::shared_ptr<Material> make_material(std::string name) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  return m;
}

class Renderer : public Behaviour<Renderer> {
 public:
  std::vector<std::shared_ptr<Material>> materials;

  // The first material, or none.
  std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials.front(); }
  // Puts m in the first slot; the renderer then shares it like any other.
  void set_material(std::shared_ptr<Material> m);
  // The first material as this renderer's own: the first call copies the shared one, so
  // that later changes (a tread scrolling while only this tank moves) stay on this
  // renderer. A renderer without materials gets a new one.
  Material& own_material();
  // set_material(shared) then own_material() in one: an own copy of `shared` as it is now.
  // A copy that only this renderer holds is written over instead of made anew, as a dying
  // enemy takes its fading look again at every frame.
  Material& own_copy_of(const std::shared_ptr<Material>& shared);
  bool owns_material() const { return *owns_first_; }
  // Drawn when the renderer runs: enabled, and its object active in the hierarchy.
  bool visible() const { return running(); }

 private:
  detail::Fresh<bool> owns_first_;
};

class MeshFilter : public Behaviour<MeshFilter> {
 public:
  std::shared_ptr<Mesh> mesh;
};

enum class LightType { kDirectional, kPoint, kSpot };

class Light : public Behaviour<Light> {
 public:
  LightType type = LightType::kPoint;
  Color color = Color::white();
  float intensity = 1.f;
  float range = 10.f;
  float spot_angle = 30.f;  // degrees, spot lights only
};

class Camera : public Behaviour<Camera> {
 public:
  float field_of_view = 60.f;  // vertical, degrees
  float near_clip = 0.3f;
  float far_clip = 1000.f;
  bool orthographic = false;
  float orthographic_size = 5.f;  // half the view height in metres
  float depth = 0.f;              // drawing order among cameras, lowest first

  // The camera the player looks through: the first running camera (in hierarchy order)
  // whose object is tagged "MainCamera", otherwise the first running camera, else none.
  static Camera* main(const World& world);

  // Where a world point shows on a screen of `screen` units, origin bottom left, as this
  // camera sees it from its object (looking along the object's forward); none for a point
  // behind the camera.
  std::optional<Vec2> world_to_screen(Vec3 world_point, Vec2 screen) const;
};

// A particle effect. It plays for its duration; one that does not loop stops by itself,
// one that loops plays until stopped. Effects run on game time, so a paused game freezes
// its smoke and fire.
class ParticleSystem : public Behaviour<ParticleSystem> {
 public:
  double duration = 5.0;
  bool loop = true;
  bool play_on_awake = true;     // plays each time it starts running (pooled effects replay)
  bool emission_enabled = true;  // a playing effect with emission off makes no new particles

  // Starts from the beginning when stopped; an effect already playing keeps going.
  bool play();
  void stop();
  bool is_playing() const { return run_->playing(); }
  bool emitting() const { return is_playing() && emission_enabled; }
  double time() const { return run_->seconds(); }

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class EffectSystem;
  void advance(double dt, uint64_t frame);
  detail::Fresh<detail::Playhead> run_;
};

}  // namespace engine
