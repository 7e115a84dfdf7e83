#pragma once
// Animation models: authored clips played by name, animator parameters, tweens of
// widgets and objects, and the look-only markers (outline, overhead health label,
// minimap marker). The logic drives them; tests read them; the window draws them later.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/playback.h"

namespace engine {

class AnimationSystem;

struct AnimationClip {
  std::string name;
  double length_seconds = 1.0;
  bool loop = false;
};

// Named clips on one object (a camera shake, a flag being lowered, wheels turning).
// Runs on game time: a paused game holds its animations.
class Animation : public Behaviour<Animation> {
 public:
  std::vector<AnimationClip> clips;
  std::string default_clip;        // empty: the first clip
  bool play_automatically = true;  // plays the default clip each time it starts running
  float speed = 1.f;               // negative counts as 0

  void add_clip(std::string name, double length_seconds, bool loop = false);
  const AnimationClip* find_clip(const std::string& name) const;
  // Plays the named clip (the default one when empty) from its start. False when there
  // is no such clip or the component is not enabled on an active object.
  bool play(const std::string& name = "");
  void stop();
  // Whether a clip plays; with a name, whether that clip does.
  bool is_playing(const std::string& name = "") const;
  // The clip that plays now; empty when none does.
  const std::string& current_clip() const { return run_->current; }
  double time() const { return run_->head.seconds(); }

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class AnimationSystem;
  struct State {
    detail::Playhead head;
    std::string current;
  };
  void advance(double dt, uint64_t frame);
  detail::Fresh<State> run_;
};

// Parameters of an animation state machine. The logic sets them; there is no machine
// behind them yet, so a trigger stays set until it is reset or consumed.
class Animator : public Behaviour<Animator> {
 public:
  float speed = 1.f;

  void set_bool(const std::string& name, bool v) { bools_[name] = v; }
  bool get_bool(const std::string& name) const { return read(bools_, name, false); }
  void set_int(const std::string& name, int v) { ints_[name] = v; }
  int get_int(const std::string& name) const { return read(ints_, name, 0); }
  void set_float(const std::string& name, float v) { floats_[name] = v; }
  float get_float(const std::string& name) const { return read(floats_, name, 0.f); }
  void set_trigger(const std::string& name) { triggers_.insert(name); }
  void reset_trigger(const std::string& name) { triggers_.erase(name); }
  bool is_trigger_set(const std::string& name) const { return triggers_.count(name) != 0; }
  // True once per setting of the trigger.
  bool consume_trigger(const std::string& name) { return triggers_.erase(name) != 0; }

 private:
  template <class M, class V>
  static V read(const M& map, const std::string& name, V fallback) {
    auto it = map.find(name);
    return it == map.end() ? fallback : it->second;
  }
  std::map<std::string, bool> bools_;
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
  std::set<std::string> triggers_;
};

// An authored tween of a widget or object (a coin popping, a caption sliding in, a
// pick-up bobbing). Only its timing is modelled: it plays from 0 to its duration on game
// time (unscaled when ignore_time_scale, for menus shown while the game is paused); one
// that loops starts over, one that does not stops at its duration and calls on_complete.
// It holds still while its object is inactive.
class Tween : public Behaviour<Tween> {
 public:
  std::string id;
  Ref<Object> target;  // what it animates; none means its own object
  double duration = 1.0;
  bool loop = false;
  bool ignore_time_scale = false;
  bool auto_play = true;  // plays from 0 the first time it runs
  std::function<void()> on_complete;

  // Rewinds and plays.
  void restart();
  // Resumes a paused tween, or starts one that never played; a completed one stays so.
  void play();
  void pause();
  bool is_playing() const { return run_->head.playing(); }
  bool completed() const { return run_->completed; }
  double elapsed() const { return run_->head.seconds(); }
  // Elapsed share of the duration, 0..1.
  float progress() const;
  Object& target_object() const { return target ? *target : object(); }

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class AnimationSystem;
  struct State {
    detail::Playhead head;
    bool completed = false;
    bool auto_played = false;
  };
  void advance(double scaled_dt, double unscaled_dt, uint64_t frame);
  detail::Fresh<State> run_;
};

// Outline effect around an object (the enemy under the aim). On while enabled.
class Outline : public Behaviour<Outline> {
 public:
  Color color = Color::white();
  float width = 2.f;
  bool visible() const { return running(); }
};

// Health bar drawn over an enemy. It shows current / max_health, and hides when the
// camera is farther than hide_distance; switching the component off hides it for good.
class HealthLabel : public Behaviour<HealthLabel> {
 public:
  std::string text;  // caption over the bar; may be empty
  float max_health = 100.f;
  float hide_distance = 100.f;
  float hide_marker_size = 30.f;  // size of the marker shown in place of the bar when hidden
  Color color = Color::green();

  float health() const { return health_; }
  void set_health(float current) { health_ = current; }
  // Share of the bar that is filled, 0..1 (empty for a label without a maximum).
  float fraction() const;
  bool visible() const { return running(); }
  bool visible_from(float camera_distance) const { return visible() && camera_distance <= hide_distance; }

 private:
  float health_ = 100.f;
};

// Icon of an object on the minimap (a supply drop). Shown while enabled.
class MinimapMarker : public Behaviour<MinimapMarker> {
 public:
  std::string icon;
  Color color = Color::white();
  float size = 1.f;
  bool visible() const { return running(); }
};

}  // namespace engine
