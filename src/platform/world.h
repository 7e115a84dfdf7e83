#pragma once
// The world: scene objects, the frame loop, time, scenes, input and the outside
// services, for one run of the application. Everything runs on one thread.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/component.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/render_settings.h"
#include "platform/sequence.h"
#include "platform/services.h"

namespace engine {

class Prefs;
class World;

// Engine parts that run at fixed points of the frame (physics, navigation, audio ...).
class System {
 public:
  explicit System(World& world) : world_(world) {}
  System(const System&) = delete;
  System& operator=(const System&) = delete;
  virtual ~System() = default;
  virtual void physics_step(double /*dt*/) {}
  virtual void frame_step(double /*dt*/) {}
  virtual void scene_started() {}
  virtual void object_destroyed(Object&) {}

 protected:
  World& world_;
};

struct WorldConfig {
  // Profile file; empty keeps the profile in memory only.
  std::filesystem::path profile;
  bool headless = true;
  bool echo_log = false;
  // Seeds the world's random source: a run with the same seed rolls the same.
  uint64_t seed = Random::kDefaultSeed;
};

struct SoundPlayed {
  double at_seconds = 0;
  std::string object;
  std::string clip;
};

class World {
 public:
  using SceneBuilder = std::function<void(World&)>;

  explicit World(WorldConfig config = {});
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // A fresh run: every registered static back to its first value and a new world.
  static std::unique_ptr<World> fresh_run(WorldConfig config = {});
  static World* current();

  // --- Scene objects -------------------------------------------------------
  Object& create(std::string name, Object* parent = nullptr);
  // Deep copy named "<template>(Clone)"; references inside point inside the copy.
  Object& instantiate(const Object& templ, Object* parent = nullptr);
  Object& instantiate(const Object& templ, Vec3 position, Quat rotation, Object* parent = nullptr);
  void destroy(Object& object);
  void destroy(Component& component);
  void destroy_after(Object& object, double seconds);
  void keep_alive(Object& object);
  // Authoring: set-up moments of what fn creates run once fn returns, starts before
  // the next frame step, so fields can be filled in first.
  void build(const std::function<void()>& fn);

  const std::vector<Object*>& roots() const { return roots_; }
  Object* find_with_tag(std::string_view tag) const;
  std::vector<Object*> find_all_with_tag(std::string_view tag) const;
  // Object by path of names from a root ("Canvas/Panel/Text"), active or not.
  Object* find_path(std::string_view path) const;
  template <class T>
  T* find() const {
    for (Object* r : roots_)
      if (T* t = r->get_in_children<T>(false)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> find_all(bool include_inactive = false) const {
    std::vector<T*> out;
    for (Object* r : roots_) r->get_all_in_children<T>(out, include_inactive);
    return out;
  }
  // Every object depth-first from the roots.
  void for_each_object(const std::function<void(Object&)>& fn) const;

  // --- Frames and time ------------------------------------------------------
  void step(double frame_seconds);
  double delta_time() const { return in_physics_ ? fixed_dt_ : dt_; }
  double unscaled_delta_time() const { return unscaled_dt_; }
  double fixed_delta_time() const { return fixed_dt_; }
  void set_fixed_delta_time(double seconds);
  double time_scale() const { return time_scale_; }
  void set_time_scale(double scale) { time_scale_ = scale < 0 ? 0 : scale; }
  double time() const { return static_cast<double>(clocks_.game_ns) * 1e-9; }
  double unscaled_time() const { return static_cast<double>(clocks_.unscaled_ns) * 1e-9; }
  uint64_t frame_count() const { return clocks_.frame; }
  const Clocks& clocks() const { return clocks_; }
  Scheduler& scheduler() { return scheduler_; }

  // --- Scenes ------------------------------------------------------------------
  void register_scene(std::string name, int index, SceneBuilder builder);
  bool has_scene(const std::string& name_or_index) const;
  // Deferred to the end of the frame; false when there is no such scene.
  bool load_scene(const std::string& name_or_index);
  bool load_scene(int index);
  // Loads at once, between frames (start of a run, tests).
  bool load_scene_now(const std::string& name_or_index);
  const std::string& scene_name() const { return scene_name_; }
  int scene_index() const { return scene_index_; }
  bool load_pending() const { return pending_load_.has_value(); }
  uint64_t scene_loads() const { return scene_loads_; }

  // --- Input and widgets ------------------------------------------------------
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  // Widget events (clicks, slider moves) run in the input step of the next frame.
  void post_ui_event(std::function<void()> event) { ui_events_.push_back(std::move(event)); }

  // --- Systems -----------------------------------------------------------------
  template <class S>
  S& system() {
    auto it = system_index_.find(std::type_index(typeid(S)));
    if (it != system_index_.end()) return static_cast<S&>(*it->second);
    auto s = std::make_unique<S>(*this);
    S& ref = *s;
    system_index_.emplace(std::type_index(typeid(S)), s.get());
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class S>
  S* find_system() const {
    auto it = system_index_.find(std::type_index(typeid(S)));
    return it == system_index_.end() ? nullptr : static_cast<S*>(it->second);
  }

  // --- Outside services and the rest of the application ---------------------------
  Log& log() { return log_; }
  Prefs& prefs() { return *prefs_; }
  const Prefs& prefs() const { return *prefs_; }
  Ads& ads() { return ads_; }
  Achievements& achievements() { return achievements_; }
  Network& network() { return network_; }
  WebPages& web() { return web_; }
  RenderSettings& render_settings() { return render_settings_; }
  // The one random source of the run, seeded when the world is made.
  Random& random() { return random_; }
  float listener_volume() const { return listener_volume_; }
  void set_listener_volume(float v) { listener_volume_ = clamp01(v); }
  void record_sound(const std::string& object, const std::string& clip) {
    sounds_.push_back({unscaled_time(), object, clip});
  }
  const std::vector<SoundPlayed>& sounds() const { return sounds_; }
  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  bool headless() const { return config_.headless; }

  // --- For the engine's own parts -------------------------------------------------
  void component_enabled_changed(Component& c) { update_running(c); }
  void object_activity_changed(Object& o);
  void object_attached(Object& o, Component& c);
  void hierarchy_changed() {
    structure_changed();
    order_dirty_ = true;
    ++hierarchy_version_;
  }
  // Changes with every object made, destroyed or moved to another parent or place, and
  // every component added or destroyed (not when something turns active or inactive):
  // which components the scene holds stands while it is the same. No two worlds share a
  // value.
  uint64_t structure_version() const { return structure_version_; }
  // Bumped whenever an object takes a new parent or place among its siblings.
  uint64_t hierarchy_version() const { return hierarchy_version_; }
  // Bumped whenever any object's transform or parent is set by hand: while it stands,
  // every world pose is what it was.
  void object_moved() { ++object_moves_; }
  uint64_t object_moves() const { return object_moves_; }
  // Bumped whenever an object takes another layer.
  void layer_changed() { ++layer_version_; }
  uint64_t layer_version() const { return layer_version_; }
  void add_root(Object& o);
  void remove_root(Object& o);

 private:
  static uint64_t next_structure_version() {
    static std::atomic<uint64_t> last{0};
    return ++last;
  }
  // The frame order is made anew only when what it holds may change: a component with
  // frame moments added, one going, an object holding one turning active or inactive,
  // objects changing places. Shapes, looks and blasts come and go without it.
  void structure_changed() { structure_version_ = next_structure_version(); }
  static bool has_moments(const Object& o);

  struct SceneEntry {
    std::string name;
    int index;
    SceneBuilder builder;
  };

  // Running candidates for each per-frame moment, in hierarchy order.
  struct FrameOrder {
    std::vector<Component*> frame, late_frame, physics_step;
  };
  const FrameOrder& ordered();
  static void add_to_order(const Object& o, FrameOrder& order);
  void update_running(Component& c);
  void refresh_activity(Object& o);
  void activate_new(Object& o);
  void flush_starts();
  void destroy_tree(Object& o);
  void destroy_component(Component& c);
  void reclaim();
  void do_load(const SceneEntry& scene);
  static void release_freed_memory();
  const SceneEntry* scene_by(const std::string& name_or_index) const;
  Object& clone_tree(const Object& templ, Object* parent, detail::CloneContext& ctx);
  Object& copy_of(const Object& templ, Object* parent);

  WorldConfig config_;
  Log log_;
  std::unique_ptr<Prefs> prefs_;
  Ads ads_;
  Achievements achievements_;
  Network network_;
  WebPages web_;
  RenderSettings render_settings_;
  Random random_;
  Input input_;
  float listener_volume_ = 1.f;
  std::vector<SoundPlayed> sounds_;
  bool quit_requested_ = false;

  Clocks clocks_;
  Scheduler scheduler_{clocks_};
  double dt_ = 0, unscaled_dt_ = 0, fixed_dt_ = 0.02, time_scale_ = 1;
  int64_t fixed_accum_ns_ = 0;
  bool in_physics_ = false;

  std::vector<std::unique_ptr<Object>> owned_;
  std::vector<Object*> roots_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  bool reclaim_due_ = false;        // something was destroyed since the last reclaim
  bool objects_destroyed_ = false;  // an object was, since the last reclaim
  size_t first_destroyed_ = 0;      // the first place in owned_ of those, when one was
  std::vector<Object*> shed_;       // objects that lost a component since the last reclaim
  FrameOrder order_;
  bool order_dirty_ = true;
  bool moments_destroyed_ = false;  // a component with frame moments, since the last reclaim
  uint64_t structure_version_ = next_structure_version();
  uint64_t hierarchy_version_ = 0;
  uint64_t layer_version_ = 0;
  uint64_t object_moves_ = 0;
  int building_ = 0;
  std::vector<Object*> built_;
  std::vector<Ref<Component>> start_queue_;
  std::vector<std::function<void()>> ui_events_;
  std::vector<std::pair<int64_t, Ref<Object>>> timed_destroys_;

  std::vector<SceneEntry> scenes_;
  std::optional<SceneEntry> pending_load_;
  std::string scene_name_;
  int scene_index_ = -1;
  uint64_t scene_loads_ = 0;

  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> system_index_;
};

}  // namespace engine
