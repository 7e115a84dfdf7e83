#pragma once
// Playing one mission: where to go (a firing spot beside one target at a time, out of the
// other guns' reach where the ground allows; a zone that ends the mission; beside the
// convoy), the route there over the navigation mesh, the drive stick that follows it,
// the aiming area that swings the turret onto the target, and the fire, repair and
// airstrike buttons.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "autopilot/Battlefield.h"
#include "autopilot/Hands.h"
#include "autopilot/Hulls.h"
#include "platform/math.h"

namespace engine {
class NavigationSystem;
class Object;
class World;
}  // namespace engine

namespace autopilot {

class MissionPilot {
 public:
  // One frame of play while the mission is under way.
  void frame(const engine::World& world, const Battlefield& bf, Hands& hands, Screen& screen);
  // What it is after, for a trace.
  std::string status() const;
  int repairs_used() const { return repairs_used_; }
  int airstrikes_used() const { return airstrikes_used_; }

 private:
  struct Stick {
    float gas = 0;    // forward positive
    float steer = 0;  // right positive
  };

  void plan(const engine::World& world, const Battlefield& bf);
  // Sets the goal to the nearest zone not yet rolled through; false when none is left.
  bool head_for_zone(const Battlefield& bf, engine::Vec3 me, const char* doing);
  // `kept`: the spot the tank already heads for, kept against one barely better.
  std::optional<engine::Vec3> firing_spot(const engine::World& world, const Battlefield& bf,
                                          const Enemy& target, std::optional<engine::Vec3> kept,
                                          float* exposure_out);
  // The navigation mesh's point nearest `point`, kept for the points asked again.
  bool on_mesh(const engine::NavigationSystem& nav, engine::Vec3 point, float reach, engine::Vec3& out);
  // The firing spot for the target, worked out again only now and then.
  std::optional<engine::Vec3> cached_spot(const engine::World& world, const Battlefield& bf,
                                          const Enemy& target, float* exposure_out);
  // The guns that reach `at`; with `closer`, only those that would still reach it
  // `closer` metres further off.
  float exposure(const Battlefield& bf, engine::Vec3 at, const engine::Object* except,
                 float closer = 0) const;
  // Whether a shell fired from the tank standing at `spot` (its base) would meet the
  // target's hull, the barrel laid as the view lays it.
  bool shot_from(const engine::World& world, engine::Vec3 spot, const Enemy& target) const;
  bool shell_hits(const engine::World& world, const Battlefield& bf, const engine::Object** hit_body);

  void route_to(const engine::World& world, const Battlefield& bf, engine::Vec3 goal, float arrive);
  Stick follow(const Battlefield& bf);
  void drive(const engine::World& world, const Battlefield& bf, Hands& hands, Stick stick);
  void aim(const engine::World& world, const Battlefield& bf, Hands& hands, Screen& screen);
  void buttons(const engine::World& world, const Battlefield& bf, Hands& hands, Screen& screen);

  // The plan, remade a few times a second.
  double planned_at_ = -1e9;
  const engine::Object* target_ = nullptr;
  std::optional<engine::Vec3> aim_at_;
  std::optional<engine::Vec3> goal_;
  const engine::Object* spot_for_ = nullptr;
  std::optional<engine::Vec3> spot_;
  float spot_exposed_ = 0;
  double spot_at_ = -1e9;
  float arrive_ = 3;
  std::string doing_ = "waiting";
  // What the plan saw when last made, put into words only when asked.
  struct Detail {
    bool shown = false;
    float x = 0, z = 0, health = 0, exposed = 0;
    std::string target;
    float target_distance = 0, target_health = 0;
    int left = 0, total = 0;
  };
  Detail detail_;

  // Zones already rolled through.
  std::vector<const engine::Object*> visited_;

  // Points put on the navigation mesh, for the firing spots around a target that stands
  // still.
  struct SampleKey {
    engine::Vec3 point;
    float reach = 0;
    bool operator==(const SampleKey& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
  };
  struct SampleHash {
    size_t operator()(const SampleKey& k) const {
      uint32_t bits[4];
      std::memcpy(bits, &k, sizeof bits);
      size_t h = 0;
      for (const uint32_t b : bits) h = h * 0x9E3779B97F4A7C15ull + b;
      return h;
    }
  };
  struct Sample {
    bool found = false;
    engine::Vec3 at;
  };
  static constexpr size_t kMostSampled = 8192;
  const engine::NavigationSystem* sampled_nav_ = nullptr;
  uint64_t sampled_mesh_ = 0;
  std::unordered_map<SampleKey, Sample, SampleHash> sampled_;

  // The shell's flight as last worked out, good for the rest of that frame.
  struct ShellAnswer {
    uint64_t frame = ~0ull;
    engine::Vec3 muzzle, aim;
    float speed = 0;
    bool hits = false;
    const engine::Object* body = nullptr;
  };
  ShellAnswer shell_answer_;
  std::vector<HullBall> hull_balls_;

  // The route.
  std::vector<engine::Vec3> path_;
  size_t next_corner_ = 0;
  engine::Vec3 routed_to_;
  double routed_at_ = -1e9;

  // Where the shell's line was guessed wrong, or a goal the tank could not get to: no
  // firing spot or pick-up there.
  std::vector<engine::Vec3> bad_spots_;
  double fighting_since_ = -1;
  double near_since_ = -1;  // within a few metres of the goal since
  engine::Vec3 stall_at_;   // where the tank stood still on its way somewhere
  double stall_since_ = -1;
  engine::Vec3 supply_goal_;  // the pick-up driven to since
  double supply_since_ = -1;
  double target_since_ = -1;  // the target fought since

  // Getting unstuck.
  double slow_since_ = -1;
  double backing_until_ = -1;
  float back_steer_ = 0;

  // When the fingers last went down on the stick and the aiming area.
  double stick_down_at_ = -1e9;
  double aim_down_at_ = -1e9;

  // The aim.
  double aim_lifted_at_ = -1;
  double last_fire_ = -1e9;
  double last_ballistics_ = -1e9;
  ButtonSpots spots_;
  double last_button_ = -1e9;
  int repairs_used_ = 0;
  int airstrikes_used_ = 0;
  double held_since_ = -1;
  double last_held_ = -1e9;
  float last_health_ = 1;
  float hit_size_ = 0.168f;  // what one enemy shell takes off the bar
};

}  // namespace autopilot
