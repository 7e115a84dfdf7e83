#include "autopilot/MissionPilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "autopilot/Cheapest.h"
#include "autopilot/Hulls.h"
#include "platform/navigation/navigation_system.h"
#include "platform/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/HVY_MainCamera.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TankGunController.h"
#include "tank/HVY_UIDragController.h"
#include "tank/HVY_UIJoystickController.h"

namespace autopilot {

namespace {

using engine::Vec3;

// How near a target a tank that cannot see it yet drives before it looks again.
constexpr float kApproach = 48.f;
constexpr float kCloseIn = 20.f;  // nearer than this the turret swings too fast to keep up
constexpr double kPlanEvery = 0.5;
constexpr double kRouteEvery = 3.0;
constexpr float kCornerReached = 3.f;
// How far a swipe turns the view: degrees a second for a whole swing of the aim.
constexpr float kViewTurn = 100.f;
constexpr float kMaxTurn = 55.f;
constexpr float kOwnTankLayer = 8;
constexpr float kShellSpeedFallback = 250.f;
constexpr float kRepairAt = 0.36f;
// How far from a firing spot the navigation mesh is looked for.
constexpr float kMeshReach = 4.f;
constexpr float kSupplyDetour = 90.f;
// The shell is a ball: a ray that meets a hull lower than this over its base meets the
// ground on the way.
constexpr float kGrazing = 0.45f;
// The barrel follows the view's aim point, a little below the horizon whatever the
// ground: from its muzzle over the tank's base the shell sinks this much a metre.
constexpr float kMuzzleOverBase = 2.3f;
constexpr float kShotSink = 0.0132f;
// The shell's flight, in steps short enough that a ray between two is a straight line.
constexpr float kShellStep = 0.04f;
constexpr int kShellSteps = 40;
// How far off a hull ball a segment may pass and still meet the hull: the physics' own
// margin on a shape, and rounding.
constexpr float kHullSlack = 0.5f;

uint32_t ShotMask() { return ~engine::layer_bit(static_cast<int>(kOwnTankLayer)); }

Vec3 Flat(Vec3 v) { return {v.x, 0.f, v.z}; }

engine::PhysicsSystem* Physics(const engine::World& world) {
  return world.find_system<engine::PhysicsSystem>();
}

}  // namespace

std::string MissionPilot::status() const {
  if (!detail_.shown) return doing_;
  const Detail& d = detail_;
  char buf[160];
  std::snprintf(buf, sizeof buf,
                " | at %.0f %.0f hp %.2f exposed %.0f | target %s %.0f m hp %.0f | left %d/%d",
                static_cast<double>(d.x), static_cast<double>(d.z), static_cast<double>(d.health),
                static_cast<double>(d.exposed), d.target.c_str(), static_cast<double>(d.target_distance),
                static_cast<double>(d.target_health), d.left, d.total);
  return doing_ + buf;
}

float MissionPilot::exposure(const Battlefield& bf, Vec3 at, const engine::Object* except,
                             float closer) const {
  float e = 0;
  for (const Enemy* enemy : bf.gunners) {
    if (enemy->body == except) continue;
    const float d = GroundDistance(enemy->position, at);
    // A little beyond the range still counts: the tank moves on while it is fought.
    if (closer > 0 ? d + closer < enemy->range + 6.f : d < enemy->range + 6.f) e += 1.f;
  }
  return e;
}

bool MissionPilot::shot_from(const engine::World& world, Vec3 spot, const Enemy& target) const {
  engine::PhysicsSystem* physics = Physics(world);
  if (!physics) return true;
  const Vec3 flat = Flat(target.position - spot);
  const float d = flat.length();
  if (d < 1.f) return false;
  const float speed = kShellSpeedFallback;
  // Where the shell's line stands over the target's base when it gets there.
  const float t = d / speed;
  const float drop = 0.5f * 9.81f * t * t;
  const float over = spot.y + kMuzzleOverBase - kShotSink * d - drop - target.position.y;
  if (over < kGrazing + 0.1f || over > 2.6f) return false;
  Vec3 dir = flat / d;
  dir.y = -kShotSink - drop / d;
  const Vec3 from = spot + Vec3{0.f, kMuzzleOverBase, 0.f};
  engine::RaycastHit hit;
  if (!physics->raycast(from, dir.normalized(), hit, d + 4.f, ShotMask())) return false;
  const engine::Collider* c = hit.collider.get();
  return c && BodyOf(*c) == target.body;
}

bool MissionPilot::shell_hits(const engine::World& world, const Battlefield& bf,
                              const engine::Object** hit_body) {
  engine::PhysicsSystem* physics = Physics(world);
  if (!physics || !bf.muzzle) return false;
  const float speed = bf.shell_speed > 0 ? bf.shell_speed : kShellSpeedFallback;
  const Vec3 muzzle = bf.muzzle->position();
  const Vec3 aim = bf.muzzle->forward();
  // Asked again in the same frame (the plan, then the fire button): nothing has moved.
  ShellAnswer& last = shell_answer_;
  if (last.frame == world.frame_count() && engine::same_bits(last.muzzle, muzzle) &&
      engine::same_bits(last.aim, aim) && engine::same_bits(last.speed, speed)) {
    if (last.hits && hit_body) *hit_body = last.body;
    return last.hits;
  }
  last = {world.frame_count(), muzzle, aim, speed, false, nullptr};

  std::array<Vec3, kShellSteps + 1> path;
  path[0] = muzzle;
  Vec3 v = aim * speed;
  const Vec3 g = physics->gravity();
  for (int i = 0; i < kShellSteps; ++i) {
    path[i + 1] = path[i] + v * kShellStep + g * (0.5f * kShellStep * kShellStep);
    v += g * kShellStep;
  }
  // Only the steps that pass near a live enemy's hull, above its foot, can end on a hit:
  // what the shell meets past them is no hit, and what it meets before them stops it.
  int first_near = kShellSteps, last_near = -1;
  Vec3 lo = path[0], hi = path[0];
  for (const Vec3& at : path) {
    lo = {std::min(lo.x, at.x), std::min(lo.y, at.y), std::min(lo.z, at.z)};
    hi = {std::max(hi.x, at.x), std::max(hi.y, at.y), std::max(hi.z, at.z)};
  }
  hull_balls_.clear();
  bool bounded = true;
  for (const Enemy* on : bf.on_field) {
    const Enemy& e = *on;
    // One off the field has no hull in the physics (a live one's body is still there).
    if (!e.body || !e.body->active_in_hierarchy()) continue;
    const float foot = e.body->position().y + kGrazing - kHullSlack;
    if (hi.y <= foot) continue;
    const size_t first = hull_balls_.size();
    if (!AddHullBalls(*e.body, hull_balls_)) {
      bounded = false;
      break;
    }
    auto near = [&](int i, const HullBall& ball) {
      return std::max(path[i].y, path[i + 1].y) > foot && ComesNear(path[i], path[i + 1], ball, kHullSlack);
    };
    for (size_t b = first; b < hull_balls_.size(); ++b) {
      // Most hulls are nowhere near the whole flight.
      const HullBall& ball = hull_balls_[b];
      const float reach = ball.radius + kHullSlack;
      if (ball.centre.x + reach < lo.x || ball.centre.x - reach > hi.x || ball.centre.y + reach < lo.y ||
          ball.centre.y - reach > hi.y || ball.centre.z + reach < lo.z || ball.centre.z - reach > hi.z)
        continue;
      for (int i = 0; i < first_near; ++i)
        if (near(i, hull_balls_[b])) {
          first_near = i;
          break;
        }
      for (int i = kShellSteps - 1; i > last_near; --i)
        if (near(i, hull_balls_[b])) {
          last_near = i;
          break;
        }
    }
  }
  if (!bounded) {
    first_near = 0;
    last_near = kShellSteps - 1;
  }
  auto cast = [&](int i, engine::RaycastHit& hit) {
    const Vec3 d = path[i + 1] - path[i];
    const float length = d.length();
    return length > 0 && physics->raycast(path[i], d / length, hit, length, ShotMask());
  };
  // The steps near a hull first: most shells meet the ground there, and then nothing
  // before matters.
  for (int i = first_near; i <= last_near; ++i) {
    engine::RaycastHit hit;
    if (!cast(i, hit)) continue;
    const engine::Collider* c = hit.collider.get();
    const engine::Object* body = c ? BodyOf(*c) : nullptr;
    const Enemy* e = body ? bf.enemy_of(body) : nullptr;
    // A ray that grazes the foot of a hull is a shell that meets the ground first.
    if (!e || !e->alive || !(hit.point.y > body->position().y + kGrazing)) return false;
    for (int before = 0; before < first_near; ++before) {
      engine::RaycastHit in_the_way;
      if (cast(before, in_the_way)) return false;
    }
    if (hit_body) *hit_body = body;
    last.hits = true;
    last.body = body;
    if (std::getenv("AP_DEBUG"))
      std::fprintf(stderr,
                   "shot at %.2f: muzzle %.1f %.1f %.1f fwd %.3f %.3f %.3f -> %s at %.1f %.1f %.1f after "
                   "%d steps\n",
                   bf.time, muzzle.x, muzzle.y, muzzle.z, aim.x, aim.y, aim.z,
                   hit.collider->object().path().c_str(), hit.point.x, hit.point.y, hit.point.z, i);
    return true;
  }
  return false;
}

bool MissionPilot::on_mesh(const engine::NavigationSystem& nav, Vec3 point, float reach, Vec3& out) {
  // A point once sampled on this mesh has the same answer until the mesh is built again.
  if (&nav != sampled_nav_ || nav.mesh_version() != sampled_mesh_ || sampled_.size() > kMostSampled) {
    sampled_.clear();
    sampled_nav_ = &nav;
    sampled_mesh_ = nav.mesh_version();
  }
  const SampleKey key{point, reach};
  if (const auto it = sampled_.find(key); it != sampled_.end()) {
    out = it->second.at;
    return it->second.found;
  }
  Sample sample;
  sample.found = nav.sample_position(point, reach, sample.at);
  sampled_.emplace(key, sample);
  out = sample.at;
  return sample.found;
}

std::optional<Vec3> MissionPilot::firing_spot(const engine::World& world, const Battlefield& bf,
                                              const Enemy& target, std::optional<Vec3> kept,
                                              float* exposure_out) {
  const auto* nav = world.find_system<engine::NavigationSystem>();
  const Vec3 from_me = Flat(bf.position - target.position).normalized();
  const float base = HeadingOf(from_me);
  std::optional<Zone> keep_in;
  if (bf.convoy && bf.convoy->escort) keep_in = bf.convoy->escort;
  engine::PhysicsSystem* physics = Physics(world);
  // No shot for a minute from out of reach: closer in, guns or not.
  const bool patient = bf.time - std::max(last_fire_, target_since_) < 60.0;
  const float per_gun = patient ? 200.f : 60.f;
  struct Spot {
    Vec3 at;
    bool placed = false;  // put on the mesh
    float exposed = 0;
    float cost = 0;          // before the shot is looked at
    bool kept_near = false;  // by the spot already headed for
  };
  std::vector<Spot> spots;
  std::vector<float> floors;
  // Out past the guns' reach the shell still meets a target that stands lower: such a
  // spot lets the tank fight without being fought.
  for (const float radius : {24.f, 32.f, 40.f, 48.f, 58.f, 68.f, 78.f, 84.f, 92.f}) {
    for (int k = 0; k < 16; ++k) {
      const float heading = (base + 22.5f * static_cast<float>(k)) / 57.2957795f;
      const Vec3 spot = target.position + Vec3{std::sin(heading), 0.f, std::cos(heading)} * radius;
      spots.push_back({spot});
      // The mesh moves the spot by its reach at most (and a little more for rounding): no
      // nearer the tank, in no more guns' reach, than that.
      const float moved = nav ? kMeshReach + 0.5f : 0.f;
      float floor = exposure(bf, spot, nullptr, moved) * per_gun + GroundDistance(spot, bf.position) - moved;
      if (kept && GroundDistance(spot, *kept) < 8.f + moved) floor -= 30.f;
      floors.push_back(floor);
    }
  }
  // The mesh, then the rays (the ground under the spot, the shot from it), only for spots
  // that can still be the cheapest.
  const auto best = Cheapest(floors, 1e30f, [&](size_t i) -> std::optional<Closer> {
    Spot& s = spots[i];
    if (!s.placed) {
      s.placed = true;
      if (nav) {
        Vec3 sampled;
        if (!on_mesh(*nav, s.at, kMeshReach, sampled)) return std::nullopt;
        s.at = sampled;
      }
      if (keep_in && GroundDistance(s.at, keep_in->centre) > keep_in->radius - 18.f) return std::nullopt;
      if (std::any_of(bad_spots_.begin(), bad_spots_.end(),
                      [&](const Vec3& bad) { return GroundDistance(bad, s.at) < 6.f; }))
        return std::nullopt;
      s.exposed = exposure(bf, s.at, nullptr);
      // A gun that reaches the spot costs a sixth of the tank's life every seven seconds:
      // worth a long way round.
      s.cost = s.exposed * per_gun + GroundDistance(s.at, bf.position);
      // Two spots about as good, one on either side: without this the tank turns from
      // one to the other each time it looks again, and reaches neither.
      s.kept_near = kept && GroundDistance(s.at, *kept) < 8.f;
      // A shot from the spot adds nothing: the cost without one is its floor.
      return Closer{s.kept_near ? s.cost - 30.f : s.cost, false};
    }
    // The ground itself, not the mesh laid a little over it.
    if (physics) {
      engine::RaycastHit down;
      if (physics->raycast(s.at + Vec3{0.f, 6.f, 0.f}, Vec3{0.f, -1.f, 0.f}, down, 12.f, ShotMask()))
        s.at.y = down.point.y;
    }
    float cost = s.cost;
    if (!shot_from(world, s.at, target)) cost += 400.f;
    if (s.kept_near) cost -= 30.f;
    return Closer{cost, true};
  });
  if (!best) return std::nullopt;
  if (exposure_out) *exposure_out = spots[*best].exposed;
  return spots[*best].at;
}

std::optional<Vec3> MissionPilot::cached_spot(const engine::World& world, const Battlefield& bf,
                                              const Enemy& target, float* exposure_out) {
  constexpr double kSpotKept = 2.5;
  if (spot_for_ != target.body || bf.time - spot_at_ > kSpotKept) {
    const std::optional<Vec3> kept = spot_for_ == target.body ? spot_ : std::nullopt;
    spot_for_ = target.body;
    spot_at_ = bf.time;
    spot_ = firing_spot(world, bf, target, kept, &spot_exposed_);
  }
  if (exposure_out) *exposure_out = spot_exposed_;
  return spot_;
}

bool MissionPilot::head_for_zone(const Battlefield& bf, Vec3 me, const char* doing) {
  const Zone* wake = nullptr;
  for (const Zone& z : bf.wakes) {
    if (std::find(visited_.begin(), visited_.end(), z.object) != visited_.end()) continue;
    if (!wake || GroundDistance(z.centre, me) < GroundDistance(wake->centre, me)) wake = &z;
  }
  if (!wake) return false;
  goal_ = wake->centre;
  arrive_ = std::clamp(wake->radius * 0.4f, 1.f, 4.f);
  doing_ = doing;
  return true;
}

void MissionPilot::plan(const engine::World& world, const Battlefield& bf) {
  planned_at_ = bf.time;
  const Enemy* target = nullptr;
  const Vec3 me = bf.position;
  // On the way somewhere and no further for a long while (a crate on a rock, a spot
  // behind a wall): that goal is given up, and the tank backs off and looks again.
  if (GroundDistance(me, stall_at_) > 3.f || bf.held || !goal_ || doing_.rfind("to a", 0) != 0) {
    stall_at_ = me;
    stall_since_ = bf.time;
  } else if (bf.time - stall_since_ > 15.0) {
    bad_spots_.push_back(*goal_);
    spot_at_ = -1e9;
    routed_at_ = -1e9;
    backing_until_ = bf.time + 1.5;
    back_steer_ = -back_steer_;
    if (back_steer_ == 0) back_steer_ = 0.6f;
    stall_since_ = bf.time;
  }
  for (const Zone& z : bf.wakes)
    if (GroundDistance(z.centre, me) < std::max(z.radius, 3.f) &&
        std::find(visited_.begin(), visited_.end(), z.object) == visited_.end())
      visited_.push_back(z.object);

  // The enemy to fight: the nearest on the field, those already in reach of their guns
  // first, targets before the rest.
  float best = 1e30f;
  for (const Enemy* on : bf.on_field) {
    const Enemy& e = *on;
    if (e.aircraft) continue;
    float score = GroundDistance(e.position, me);
    if (e.range > 0 && score < e.range) score -= 30.f;
    if (!e.target) score += 40.f;
    // Shots already in one count: it is fought to the end unless another is far nearer.
    if (e.body == target_) score -= 35.f;
    if (bf.attack > 0) score += 4.f * std::ceil(e.health / static_cast<float>(bf.attack));
    if (bf.convoy && bf.convoy->escort &&
        GroundDistance(e.position, bf.convoy->escort->centre) > bf.convoy->escort->radius + 50.f)
      continue;
    if (score < best) {
      best = score;
      target = &e;
    }
  }
  if ((target ? target->body : nullptr) != target_) target_since_ = bf.time;
  target_ = target ? target->body : nullptr;
  aim_at_ = target ? std::optional<Vec3>(target->position + Vec3{0.f, 1.2f, 0.f}) : std::nullopt;

  // No aiming area yet (a lesson shows it at a zone further on): the zones first.
  if (!bf.aiming()) {
    if (head_for_zone(bf, me, "to a zone that shows the aim")) return;
  }

  // A zone that ends the mission comes first.
  if (!bf.goals.empty()) {
    const Zone* nearest = &bf.goals.front();
    for (const Zone& z : bf.goals)
      if (GroundDistance(z.centre, me) < GroundDistance(nearest->centre, me)) nearest = &z;
    goal_ = nearest->centre;
    arrive_ = std::max(1.f, nearest->radius * 0.4f);
    doing_ = "to the zone";
    return;
  }

  const float here_exposed = exposure(bf, me, nullptr);
  // Supplies nearby, when no gun reaches them (or the tank needs a repair badly).
  if (here_exposed == 0 || bf.health < kRepairAt) {
    const Supply* pick = nullptr;
    for (const Supply& s : bf.supplies) {
      const float d = GroundDistance(s.position, me);
      if (d > kSupplyDetour) continue;
      // Never out of the escort's range for a pick-up.
      if (bf.convoy && bf.convoy->escort &&
          GroundDistance(s.position, bf.convoy->escort->centre) > bf.convoy->escort->radius - 25.f)
        continue;
      if (exposure(bf, s.position, nullptr) > 0 && bf.health >= kRepairAt) continue;
      if (std::any_of(bad_spots_.begin(), bad_spots_.end(),
                      [&](const Vec3& bad) { return GroundDistance(bad, s.position) < 5.f; }))
        continue;
      if (!pick || d < GroundDistance(pick->position, me)) pick = &s;
    }
    // A pick-up that does not come after half a minute (out of the tank's way up a slope,
    // or under a wreck) is left.
    if (pick && GroundDistance(pick->position, supply_goal_) > 3.f) {
      supply_goal_ = pick->position;
      supply_since_ = bf.time;
    } else if (pick && bf.time - supply_since_ > 30.0) {
      bad_spots_.push_back(pick->position);
      pick = nullptr;
    }
    if (pick && (!target || here_exposed == 0)) {
      goal_ = pick->position;
      arrive_ = 0.5f;
      doing_ = "to a supply";
      return;
    }
  }

  if (bf.convoy) {
    const Convoy& c = *bf.convoy;
    const Vec3 lead = c.escort ? c.escort->centre : c.vehicles.front();
    const Vec3 ahead = Flat(c.heading).normalized();
    const Vec3 side{ahead.z, 0.f, -ahead.x};
    const Vec3 beside = lead + ahead * 16.f + side * 12.f;
    // Drifting to the edge of the escort's range: back to the convoy first, fighting on
    // the way.
    if (c.escort && GroundDistance(me, c.escort->centre) > c.escort->radius - 15.f) {
      goal_ = beside;
      arrive_ = 6.f;
      doing_ = "back to the convoy";
      return;
    }
    if (target) {
      const float d = GroundDistance(target->position, me);
      float exposed = 0;
      const auto spot = cached_spot(world, bf, *target, &exposed);
      // Fought from here unless a spot by the convoy is out of more guns' reach.
      if (d >= kCloseIn && shot_from(world, me, *target) && (!spot || here_exposed <= exposed)) {
        goal_.reset();
        doing_ = "fighting by the convoy";
        return;
      }
      if (spot) {
        goal_ = spot;
        arrive_ = 4.f;
        doing_ = "to a spot by the convoy";
        return;
      }
    }
    goal_ = beside;
    arrive_ = 6.f;
    doing_ = "escorting";
    return;
  }

  if (!target) {
    // Nobody on the field: roll into the zones that wake the next ones, else drive
    // towards the targets still waiting.
    if (head_for_zone(bf, me, "to a zone ahead")) return;
    const Enemy* sleeper = nullptr;
    for (const Enemy& e : bf.enemies)
      if (e.target && e.alive && !e.active &&
          (!sleeper || GroundDistance(e.position, me) < GroundDistance(sleeper->position, me)))
        sleeper = &e;
    if (sleeper) {
      goal_ = sleeper->position;
      arrive_ = kApproach * 0.8f;
      doing_ = "looking for the enemy";
    } else {
      goal_.reset();
      doing_ = "waiting";
    }
    return;
  }

  const float d = GroundDistance(target->position, me);
  // A chaser on its way, or arrived: it follows the tank to any spot, so the tank meets
  // it where it stands, the gun on it from as far out as the shell carries, unless
  // another gun reaches the tank here or, come close, the shell would miss it from here.
  const bool closing = target->chaser && target->active &&
                       engine::dot(Flat(target->velocity), Flat(me - target->position).normalized()) > 1.f;
  const bool arrived = target->chaser && target->active && target->range > 0 && d < target->range + 10.f;
  if ((closing || arrived) && exposure(bf, me, target->body) == 0 &&
      ((closing && d > target->range) || shot_from(world, me, *target))) {
    goal_.reset();
    doing_ = "meeting a chaser";
    return;
  }
  float spot_exposed = 0;
  const auto spot = cached_spot(world, bf, *target, &spot_exposed);
  const bool in_reach = d >= kCloseIn && shot_from(world, me, *target);
  const float here = exposure(bf, me, nullptr);
  // Out of every gun's reach with the barrel already on a shot that lands: stay.
  const bool aligned =
      bf.turret && std::fabs(AngleTo(bf.turret_yaw, HeadingOf(*aim_at_ - bf.turret->position()))) < 4.f;
  const engine::Object* would_hit = nullptr;
  if (here == 0 && aligned && shell_hits(world, bf, &would_hit) && would_hit == target->body) {
    goal_.reset();
    doing_ = "fighting out of reach";
    return;
  }
  // The line's guess said a shell lands from here, yet with the gun loaded and on the
  // target none would: somewhere else.
  if (doing_ != "fighting") fighting_since_ = bf.time;
  if (in_reach && doing_ == "fighting" && aligned && bf.loaded && bf.time - fighting_since_ > 5.0 &&
      bf.time - last_fire_ > 5.0) {
    bad_spots_.push_back(me);
    spot_at_ = -1e9;
    fighting_since_ = bf.time;
  } else if (in_reach && here <= spot_exposed + 0.5f &&
             std::none_of(bad_spots_.begin(), bad_spots_.end(),
                          [&](const Vec3& bad) { return GroundDistance(bad, me) < 6.f; })) {
    goal_.reset();
    doing_ = "fighting";
    return;
  }
  // Creeping at the spot a while, loaded and on the target, and still no shot: another.
  if (spot && doing_ == "to a firing spot" && near_since_ >= 0 && bf.time - near_since_ > 6.0 && aligned &&
      bf.loaded && bf.time - last_fire_ > 6.0) {
    bad_spots_.push_back(*spot);
    spot_at_ = -1e9;
    near_since_ = -1;
  }
  const auto spot_now = spot_at_ < 0 ? cached_spot(world, bf, *target, &spot_exposed) : spot;
  if (spot_now) {
    goal_ = spot_now;
    arrive_ = 3.f;
    doing_ = "to a firing spot";
    return;
  }
  if (spot) {
    goal_ = spot;
    arrive_ = 3.f;
    doing_ = "to a firing spot";
  } else {
    goal_ = target->position;
    arrive_ = kApproach * 0.7f;
    doing_ = "closing in";
  }
}

void MissionPilot::route_to(const engine::World& world, const Battlefield& bf, Vec3 goal, float arrive) {
  const bool fresh =
      GroundDistance(goal, routed_to_) > std::max(3.f, arrive) || bf.time - routed_at_ > kRouteEvery;
  if (!fresh && !path_.empty()) return;
  routed_to_ = goal;
  routed_at_ = bf.time;
  path_.clear();
  next_corner_ = 0;
  const auto* nav = world.find_system<engine::NavigationSystem>();
  if (!nav || !nav->find_path(bf.position, goal, path_) || path_.empty()) path_ = {goal};
}

MissionPilot::Stick MissionPilot::follow(const Battlefield& bf) {
  if (bf.time < backing_until_) return {-0.8f, back_steer_};
  const float heading = bf.heading / 57.2957795f;
  const float ahead = engine::dot(bf.velocity, Vec3{std::sin(heading), 0.f, std::cos(heading)});
  if (!goal_ || GroundDistance(*goal_, bf.position) < arrive_ || path_.empty()) {
    slow_since_ = -1;
    // A tank let go rolls on: the stick pulled back brakes it, and let go again before
    // the brake turns into reverse.
    if (ahead > 1.2f) return {-1.f, 0.f};
    return {};
  }
  // Within a few metres of the goal since when: a spot the tank keeps creeping at.
  if (GroundDistance(*goal_, bf.position) < arrive_ + 4.f) {
    if (near_since_ < 0) near_since_ = bf.time;
  } else {
    near_since_ = -1;
  }
  while (next_corner_ + 1 < path_.size() && GroundDistance(path_[next_corner_], bf.position) < kCornerReached)
    ++next_corner_;
  const Vec3 corner = path_[next_corner_];
  const float turn = AngleTo(bf.heading, HeadingOf(corner - bf.position));
  Stick s;
  s.steer = std::clamp(turn / 25.f, -1.f, 1.f);
  const float left = GroundDistance(*goal_, bf.position);
  if (std::fabs(turn) > 70.f) s.gas = 0.f;
  else s.gas = std::clamp(left / 10.f, 0.35f, 1.f) * (1.f - std::fabs(turn) / 110.f);

  // Pushing on without moving: back off a little, turned away, and find the way again.
  const float speed = Flat(bf.velocity).length();
  if (s.gas > 0.3f && speed < 0.8f && !bf.held) {
    if (slow_since_ < 0) slow_since_ = bf.time;
    if (bf.time - slow_since_ > 1.5) {
      backing_until_ = bf.time + 1.2;
      back_steer_ = turn > 0 ? -0.6f : 0.6f;
      slow_since_ = -1;
      routed_at_ = -1e9;
    }
  } else {
    slow_since_ = -1;
  }
  return s;
}

void MissionPilot::drive(const engine::World& world, const Battlefield& bf, Hands& hands, Stick stick) {
  (void)world;
  const HVY_UIJoystickController* joystick = bf.joystick();
  if (!joystick || (std::fabs(stick.gas) < 0.05f && std::fabs(stick.steer) < 0.05f)) {
    hands.lift(Finger::Stick);
    return;
  }
  // The stick let go of the finger (hidden a moment by a cut-scene): lift it and press
  // again.
  if (hands.holding(Finger::Stick) && !joystick->pressing && bf.time - stick_down_at_ > 0.1) {
    hands.lift(Finger::Stick);
    return;
  }
  if (!hands.holding(Finger::Stick)) stick_down_at_ = bf.time;
  const float range = static_cast<float>(std::max(1, joystick->MovementRange));
  const engine::Vec2 rest = joystick->m_StartPos;
  hands.hold(Finger::Stick, rest, {rest.x + stick.steer * range, rest.y + stick.gas * range});
}

void MissionPilot::aim(const engine::World& world, const Battlefield& bf, Hands& hands, Screen& screen) {
  (void)world;
  const HVY_UIDragController* drag = bf.aiming();
  const HVY_MainCamera* camera = bf.camera();
  if (!drag || !camera || !bf.turret) {
    hands.lift(Finger::Aim);
    return;
  }
  engine::CanvasRect area{drag->touchArea.min, drag->touchArea.max};
  if (const auto placed = screen.rect_of(drag->object())) area = *placed;
  const engine::Vec2 centre = area.center();

  // Where the turret should point: at the target, or ahead along the way. Held still
  // because an enemy is in the sights, with somewhere to go: the sights look aside.
  float wanted = bf.heading;
  if (aim_at_) {
    const Vec3 to = *aim_at_ - bf.turret->position();
    wanted = HeadingOf(to);
    // Held with nothing to hit from here for a while: the sights look aside to let go.
    if (held_since_ >= 0 && bf.time - last_held_ < 1.0 && goal_ &&
        GroundDistance(*goal_, bf.position) > arrive_ && bf.time - std::max(last_fire_, held_since_) > 6.0)
      wanted += 75.f;
  }
  if (!hands.holding(Finger::Aim)) {
    // Lifted a frame ago to come back to the middle; down again now.
    hands.hold(Finger::Aim, centre, centre);
    aim_down_at_ = bf.time;
    return;
  }
  if (!drag->pressing && bf.time - aim_down_at_ > 0.1) {
    // The aiming area let go of the finger: press again.
    hands.lift(Finger::Aim);
    return;
  }
  const float error = AngleTo(camera->orbitX, wanted);
  const float turn = std::clamp(error * 6.f, -kMaxTurn, kMaxTurn);
  const float per_unit = HVY_Settings::Instance().UIButtonSensitivity * 0.0006f;
  const float dx = (turn / kViewTurn - drag->horizontal) / per_unit;
  engine::Vec2 at = hands.at(Finger::Aim);
  at.x += dx;
  if (at.x < area.min.x + 12.f || at.x > area.max.x - 12.f) {
    hands.lift(Finger::Aim);
    return;
  }
  hands.hold(Finger::Aim, centre, at);
}

void MissionPilot::buttons(const engine::World& world, const Battlefield& bf, Hands& hands, Screen& screen) {
  if (hands.tapping()) return;
  auto press = [&](const char* handler, const char* argument) {
    if (const auto at = spots_.find(screen, bf.time, handler, argument)) {
      hands.tap(*at);
      last_button_ = bf.time;
      return true;
    }
    return false;
  };
  // A repair before the next hit could be the last (the next two, with two guns on the
  // tank).
  if (bf.health < last_health_ - 0.02f) hit_size_ = last_health_ - bf.health;
  last_health_ = bf.health;
  const float repair_at = hit_size_ * (exposure(bf, bf.position, nullptr) >= 2.f ? 2.f : 1.f) + 0.03f;
  if (bf.health <= std::max(repair_at, hit_size_ + 0.03f) && bf.repairs > 0 && bf.time - last_button_ > 1.0) {
    if (press("GameManager.repairPlayerHealth", "")) {
      ++repairs_used_;
      return;
    }
  }
  // An airstrike on the enemy under the aim when the fight is hard.
  if (bf.airstrikes > 0 && bf.highlighted && bf.time - last_button_ > 1.5) {
    const Enemy* e = bf.enemy_of(bf.highlighted);
    // Spent on any enemy that would take more than a shell.
    if (e && e->alive && e->active && e->health > static_cast<float>(std::max(1, bf.attack))) {
      if (press("MissileAttack.fire", "")) {
        ++airstrikes_used_;
        return;
      }
    }
  }
  // The shell's flight is worked out only once the turret is nearly on the target, and
  // a few times a second.
  const bool aligned = aim_at_ && bf.turret &&
                       std::fabs(AngleTo(bf.turret_yaw, HeadingOf(*aim_at_ - bf.turret->position()))) < 4.f;
  if (bf.can_fire && bf.loaded && aligned && bf.time - last_fire_ > 0.25 &&
      bf.time - last_ballistics_ > 0.05) {
    last_ballistics_ = bf.time;
    const engine::Object* body = nullptr;
    if (shell_hits(world, bf, &body) && press("HVY_UIDashboardButton.OnClicked", "Fire")) {
      last_fire_ = bf.time;
      return;
    }
  }
  // Held still by a guided step: the gun reset lets go.
  if (bf.held) {
    last_held_ = bf.time;
    if (held_since_ < 0) held_since_ = bf.time;
    if (bf.time - held_since_ > 1.5 && bf.time - last_button_ > 1.0) {
      if (press("resetMainGun.resetGunPos", "") || press("HighlightEnemy.ConditionDisable", "")) return;
    }
  } else if (bf.time - last_held_ > 1.0) {
    // Let go for a moment only while the turret swings back: still the same hold.
    held_since_ = -1;
  }
}

void MissionPilot::frame(const engine::World& world, const Battlefield& bf, Hands& hands, Screen& screen) {
  // Between two looks the fingers stay as they are.
  if (!bf.fresh) return;
  if (bf.time - planned_at_ >= kPlanEvery) {
    plan(world, bf);
    const Enemy* t = target_ ? bf.enemy_of(target_) : nullptr;
    if (t && !t->source) t = nullptr;
    Detail& d = detail_;
    d.shown = true;
    d.x = bf.position.x;
    d.z = bf.position.z;
    d.health = bf.health;
    d.exposed = exposure(bf, bf.position, nullptr);
    d.target = t ? t->body->parent()->name() : "-";
    d.target_distance = t ? GroundDistance(t->position, bf.position) : 0.f;
    d.target_health = t ? t->health : 0.f;
    d.left = bf.targets_left;
    d.total = bf.targets_total;
  }
  if (goal_) route_to(world, bf, *goal_, arrive_);
  drive(world, bf, hands, follow(bf));
  aim(world, bf, hands, screen);
  buttons(world, bf, hands, screen);
}

}  // namespace autopilot
