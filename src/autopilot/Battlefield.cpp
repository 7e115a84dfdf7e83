#include "autopilot/Battlefield.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "content/MissionScene.h"
#include "enemies/AircraftGunShooting.h"
#include "enemies/ConveyControl.h"
#include "enemies/E1health.h"
#include "enemies/EnemyShooting.h"
#include "enemies/LevelStarter.h"
#include "enemies/MissileAttack.h"
#include "enemies/WayPoints.h"
#include "enemies/activatorDeactivator.h"
#include "enemies/navmeshagent.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/PowerGenerator.h"
#include "platform/object.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/HVY_MainCamera.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_TankGunController.h"
#include "tank/HVY_UIDragController.h"
#include "tank/HVY_UIJoystickController.h"

namespace autopilot {

namespace {

constexpr float kDegrees = 57.2957795f;
// What stands where is looked up again this often (and when the mission's state changes);
// what moves is read every frame. Everything a mission uses is in its scene from the
// start, woken or not, so a look now and then only catches what a scene event adds.
constexpr double kScanEvery = 10.0;
constexpr double kLookEvery = 0.05;
// How far down the scene's finds are kept part by part: a mission's levels, and what
// each holds (its enemy group, its supplies).
constexpr int kPartDepth = 2;

// The largest axis decides, and mirrored objects can have negative scales, so a scale of (1, 2,
// -3) gives 3.
float MaxScale(const engine::Object& o) {
  const engine::Vec3 s = o.lossy_scale();
  return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// The radius of the first running sphere trigger on the object: an engagement or escort
// range.
float SphereRange(const engine::Object& o) {
  for (const auto& c : o.components()) {
    const auto* collider = dynamic_cast<const engine::Collider*>(c.get());
    if (collider && collider->running() && collider->is_trigger() &&
        collider->shape() == engine::ShapeKind::sphere)
      return collider->radius() * MaxScale(o);
  }
  return 0;
}

// A trigger volume as a centre and a reach.
std::optional<Zone> TriggerZone(const engine::Object& o) {
  for (const auto& c : o.components()) {
    const auto* collider = dynamic_cast<const engine::Collider*>(c.get());
    if (!collider || !collider->running() || !collider->is_trigger()) continue;
    const engine::Vec3 centre = o.transform_point(collider->center());
    const engine::Vec3 s = o.lossy_scale();
    float reach = collider->radius() * MaxScale(o);
    if (collider->shape() == engine::ShapeKind::box)
      reach = std::min(std::fabs(collider->size().x * s.x), std::fabs(collider->size().z * s.z)) * 0.5f;
    return Zone{centre, reach, &o};
  }
  return std::nullopt;
}

template <class T>
const T* RunningOn(const engine::Object& o) {
  const T* t = o.get<T>();
  return t && t->running() ? t : nullptr;
}

// The chase component sits on the body or above it.
bool Chases(const engine::Object& body) {
  for (const engine::Object* o = &body; o; o = o->parent())
    if (RunningOn<navmeshagent>(*o)) return true;
  return false;
}

// What the scan gathers, by kind of component.
enum Kind : unsigned { kGun = 1, kStarter = 2, kSwitch = 4, kHealth = 8 };

// The kinds a component is, kept by its class: the scan asks it of every component of
// the scene (thousands), and most are none.
unsigned KindsOf(const engine::Component& c) {
  struct Seen {
    const std::type_info* type = nullptr;
    unsigned kinds = 0;
  };
  thread_local std::array<Seen, 64> seen{};
  const std::type_info* type = &typeid(c);
  Seen& s = seen[(reinterpret_cast<std::uintptr_t>(type) >> 4) % seen.size()];
  if (s.type != type)
    s = {type, (dynamic_cast<const AircraftGunShooting*>(&c) ? kGun : 0u) |
                   (dynamic_cast<const LevelStarter*>(&c) ? kStarter : 0u) |
                   (dynamic_cast<const activatorDeactivator*>(&c) ? kSwitch : 0u) |
                   (dynamic_cast<const E1health*>(&c) ? kHealth : 0u)};
  return s.kinds;
}

template <class T>
engine::Ref<const T> First(const engine::World& world) {
  return engine::Ref<const T>(world.find<T>());
}

}  // namespace

void Battlefield::Found::append(const Found& more) {
  auto add = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
  add(guns, more.guns);
  add(starters, more.starters);
  add(switches, more.switches);
  add(healths, more.healths);
  add(items, more.items);
  add(tutorial_ends, more.tutorial_ends);
  add(checks, more.checks);
  add(convoy, more.convoy);
}

void Battlefield::scan(const engine::World& world) {
  scanned_loads_ = world.scene_loads();
  scanned_at_ = world.time();
  const GameManager* gm = manager_.get();
  tank_ = engine::Ref<const engine::Object>(gm->Hvy_Tank.get());
  const engine::Object* t = tank_.get();
  hull_ = engine::Ref<const engine::RigidBody>(t ? t->get<engine::RigidBody>() : nullptr);
  gun_ = engine::Ref<const HVY_TankGunController>(t ? t->get<HVY_TankGunController>() : nullptr);
  drive_ = engine::Ref<const HVY_TankController>(t ? t->get<HVY_TankController>() : nullptr);
  health_bar_ = engine::Ref<const engine::Image>(gm->Player_health.get());
  joystick_ = First<HVY_UIJoystickController>(world);
  aiming_ = First<HVY_UIDragController>(world);
  camera_ = First<HVY_MainCamera>(world);

  // The targets: the enemy group's children, a body with its health under each.
  target_bodies_.clear();
  const engine::Object* level = engine::lists::at(gm->levels, gm->templvl);
  const Complete* group = level ? level->get_in_children<Complete>(true) : nullptr;
  group_ = engine::Ref<const Complete>(group);
  if (group)
    for (const engine::Object* root : group->object().children())
      if (const engine::Object* body = root ? root->child(0) : nullptr; body && body->get<E1health>())
        target_bodies_.emplace_back(body);
  // The levels, and the one an object lies in.
  levels_.clear();
  for (const auto& l : gm->levels)
    if (l.get()) levels_.emplace_back(l.get());
  levels_hierarchy_ = world.hierarchy_version();
  asleep_.assign(levels_.size(), 0);
  auto level_of = [&](const engine::Object& o) {
    for (const engine::Object* at = &o; at; at = at->parent())
      for (std::size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].get() == at) return static_cast<int>(i);
    return -1;
  };
  // One walk over the scene for all that is looked up, each list in the scene's order.
  auto own = [](const engine::Object& o, Found& into) {
    // Every one on the object, switched on or not, in the order they were added.
    for (const auto& c : o.components()) {
      if (c->destroyed()) continue;
      const unsigned kinds = KindsOf(*c);
      if (!kinds) continue;
      const engine::Component* p = c.get();
      if (kinds & kGun) into.guns.push_back(dynamic_cast<const AircraftGunShooting*>(p));
      if (kinds & kStarter) into.starters.push_back(dynamic_cast<const LevelStarter*>(p));
      if (kinds & kSwitch) into.switches.push_back(dynamic_cast<const activatorDeactivator*>(p));
      if (kinds & kHealth) into.healths.push_back(dynamic_cast<const E1health*>(p));
    }
    // As a view, a tag of another length is passed over at once: most objects are untagged.
    const std::string_view tag = o.tag();
    if (tag == "powerHealth" || tag == "powerAirStrike") into.items.push_back(&o);
    else if (tag == "check1") into.tutorial_ends.push_back(&o);
    else if (tag == "check2" || tag == "check3" || tag == "check4") into.checks.push_back(&o);
    else if (tag == "convey") into.convoy.push_back(&o);
  };
  auto walk = [&](auto& self, const engine::Object& o, Found& into) -> void {
    own(o, into);
    for (const engine::Object* child : o.children()) self(self, *child, into);
  };
  // A part's finds as at the last look while it holds the same, else looked for now; the
  // parts a few levels down are kept each on its own, so that a shell or a wreck made in
  // one corner leaves the rest of the scene as it was found.
  auto part = [&](auto& self, const engine::Object& top, int depth, Found& into) -> void {
    Part& p = parts_[&top];
    if (p.top.get() != &top || p.held != top.subtree_structure()) {
      p.top = engine::Ref<const engine::Object>(&top);
      p.held = top.subtree_structure();
      p.found = Found{};
      own(top, p.found);
      for (const engine::Object* child : top.children()) {
        if (depth < kPartDepth) self(self, *child, depth + 1, p.found);
        else walk(walk, *child, p.found);
      }
    }
    into.append(p.found);
  };
  Found f;
  for (const engine::Object* root : world.roots()) part(part, *root, 0, f);
  std::erase_if(parts_, [](const auto& kept) { return !kept.second.top.get(); });
  const std::vector<const E1health*>& healths = f.healths;
  items_.clear();
  for (const engine::Object* o : f.items) items_.push_back({o, level_of(*o)});
  tutorial_ends_.clear();
  for (const engine::Object* o : f.tutorial_ends) tutorial_ends_.push_back({o, level_of(*o)});
  convoy_.clear();
  for (const engine::Object* o : f.convoy) convoy_.push_back({o, level_of(*o)});
  // The aircraft on the field: the object and all above it active.
  aircraft_.clear();
  for (const AircraftGunShooting* gun : f.guns) {
    bool on = true;
    for (const engine::Object* at = &gun->object(); at && on; at = at->parent())
      on = at->active_in_hierarchy();
    if (on) aircraft_.emplace_back(&gun->object());
  }

  last_zones_.clear();
  wake_zones_.clear();
  for (const LevelStarter* zone : f.starters) {
    if (zone->colliderTag != "Player") continue;
    if (zone->islast) last_zones_.push_back({zone, level_of(zone->object())});
    else wake_zones_.push_back({&zone->object(), level_of(zone->object())});
  }
  for (const activatorDeactivator* zone : f.switches)
    if (zone->colliderTag == "Player") wake_zones_.push_back({&zone->object(), level_of(zone->object())});
  for (const engine::Object* zone : f.checks) wake_zones_.push_back({zone, level_of(*zone)});

  // Ranges do not change while an enemy lives; a dead one has none.
  std::vector<Enemy> previous;
  previous.swap(enemies);
  // Where each body stood at the last look, from its last entry there.
  std::unordered_map<const engine::Object*, const Enemy*> last_of;
  for (const Enemy& p : previous) last_of[p.body] = &p;
  // None of the list made anew has been looked at yet.
  on_field.clear();
  gunners.clear();
  for (const E1health* hp : healths) {
    if (hp->object().destroyed()) continue;
    Enemy e;
    e.source = engine::Ref<const E1health>(hp);
    e.body = &hp->object();
    const engine::Object* gun = hp->E_Realtank.get();
    if (!gun) gun = e.body;
    if (const auto* shooting = gun->get<EnemyShooting>(); shooting && shooting->running())
      e.range = SphereRange(*gun);
    e.chaser = Chases(*e.body);
    e.target = std::any_of(target_bodies_.begin(), target_bodies_.end(),
                           [&](const engine::Ref<const engine::Object>& b) { return b.get() == e.body; });
    if (const auto was = last_of.find(e.body); was != last_of.end()) {
      e.position = was->second->position;
      e.velocity = was->second->velocity;
    }
    enemies.push_back(e);
  }
  // Each level's enemies, as the runs of the list below it.
  sleepers_.clear();
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    const int at = level_of(*enemies[i].body);
    if (at < 0) continue;
    const engine::Object* home = levels_[static_cast<std::size_t>(at)].get();
    if (sleepers_.empty() || sleepers_.back().end != i || sleepers_.back().level.get() != home)
      sleepers_.push_back({i, i, engine::Ref<const engine::Object>(home)});
    sleepers_.back().end = i + 1;
    sleepers_.back().targets = sleepers_.back().targets || enemies[i].target;
  }
  for (const auto& ref : aircraft_) {
    const engine::Object* craft = ref.get();
    if (!craft) continue;
    Enemy e;
    e.body = craft;
    e.aircraft = true;
    e.range = SphereRange(*craft);
    enemies.push_back(e);
  }
}

void Battlefield::read_enemies(const engine::World& world) {
  const double dt = time - enemies_read_at_;
  enemies_read_at_ = time;
  on_field.clear();
  gunners.clear();
  // The lists of those on the field fill as the enemies are read, in the list's order.
  auto count = [&](const Enemy& e) {
    if (!e.active || !e.alive) return;
    on_field.push_back(&e);
    if (e.range > 0) gunners.push_back(&e);
  };
  auto read = [&](Enemy& e) {
    if (e.aircraft) {
      // The body pointer is only compared once its object is gone.
      const engine::Object* craft = nullptr;
      for (const auto& ref : aircraft_)
        if (ref.get() == e.body) craft = ref.get();
      e.active = e.alive = craft && craft->active_in_hierarchy();
      if (e.alive) e.position = craft->position();
      count(e);
      return false;
    }
    const E1health* hp = e.source.get();
    if (!hp) {
      e.active = e.alive = false;
      return false;
    }
    const engine::Vec3 was = e.position;
    e.position = hp->object().position();
    if (dt > 0 && dt < 1 && !(was == engine::Vec3{}))
      e.velocity = (e.position - was) / static_cast<float>(dt);
    e.health = hp->e1health;
    e.active = hp->object().active_in_hierarchy();
    e.alive = hp->e1health > 0 && !hp->shader;
    count(e);
    return true;
  };
  std::size_t next = 0;
  auto read_up_to = [&](std::size_t end) {
    for (; next < end; ++next) read(enemies[next]);
  };
  for (Sleepers& s : sleepers_) {
    read_up_to(s.begin);
    const engine::Object* level = s.level.get();
    const bool still = s.seen && !s.targets && level && !level->active_in_hierarchy() &&
                       level->subtree_moves() == s.moves && level->pose_still_since(s.pose) &&
                       world.hierarchy_version() == s.hierarchy;
    if (still) {
      // Off the field, where they stood at the last read: their health is of no use
      // until they wake, and is read then. Standing still, their speeds come out as
      // they did at the last look of this kind.
      if (!s.settled)
        for (std::size_t i = s.begin; i < s.end; ++i) {
          Enemy& e = enemies[i];
          e.active = false;
          const engine::Vec3 was = e.position;
          if (dt > 0 && dt < 1 && !(was == engine::Vec3{}))
            e.velocity = (e.position - was) / static_cast<float>(dt);
        }
      s.settled = s.settled || (dt > 0 && dt < 1);
      next = s.end;
      continue;
    }
    s.settled = false;
    bool placed = false;  // a pose read below the level has brought the level's up to date
    for (; next < s.end; ++next) placed = read(enemies[next]) || placed;
    s.seen = placed && level;
    if (s.seen) {
      s.pose = level->transform_version();
      s.moves = level->subtree_moves();
      s.hierarchy = world.hierarchy_version();
    }
  }
  read_up_to(enemies.size());
}

void Battlefield::read_supplies() {
  supplies.clear();
  for (const auto& [ref, level] : items_) {
    if (asleep(level)) continue;
    const engine::Object* item = ref.get();
    if (!item || !item->active_in_hierarchy()) continue;
    // A parachuted item rides in its smoke box: where the box is, is where to drive.
    const engine::Object* box = item->parent();
    const bool in_box = box && box->compare_tag("Parachute");
    supplies.push_back({in_box ? box->position() : item->position(), item->compare_tag("powerHealth")});
  }
}

void Battlefield::read_goals() {
  goals.clear();
  for (const auto& [ref, level] : last_zones_)
    if (const LevelStarter* zone = asleep(level) ? nullptr : ref.get(); zone && zone->running())
      if (const auto z = TriggerZone(zone->object())) goals.push_back(*z);
  const GameManager* gm = manager_.get();
  if (const engine::Object* box = gm->CompletionBox.get(); box && box->active_in_hierarchy())
    if (const auto z = TriggerZone(*box)) goals.push_back(*z);
  wakes.clear();
  for (const auto& [ref, level] : wake_zones_)
    if (const engine::Object* zone = asleep(level) ? nullptr : ref.get(); zone && zone->active_in_hierarchy())
      if (const auto z = TriggerZone(*zone)) wakes.push_back(*z);
  // The tutorial's last zone ends its mission.
  if (gm->templvl == 1)
    for (const auto& [ref, level] : tutorial_ends_)
      if (const engine::Object* zone = asleep(level) ? nullptr : ref.get();
          zone && zone->active_in_hierarchy())
        if (const auto z = TriggerZone(*zone)) goals.push_back(*z);
}

void Battlefield::read_convoy() {
  convoy.reset();
  Convoy c;
  const engine::Object* lead = nullptr;
  for (const auto& [ref, level] : convoy_) {
    if (asleep(level)) continue;
    const engine::Object* v = ref.get();
    if (!v || !v->active_in_hierarchy()) continue;
    if (!lead) lead = v;
    c.vehicles.push_back(v->position());
    if (const WayPoints* route = v->get_in_children<WayPoints>(false)) c.moving = c.moving || route->go;
  }
  if (!lead) return;
  c.heading = lead->forward();
  // The escort range rides on the lead vehicle: where it is and where it heads is the
  // convoy's.
  if (const ConveyControl* control = ConveyControl::Instance();
      control && control->object().active_in_hierarchy())
    if (const float r = SphereRange(control->object()); r > 0) {
      c.escort = Zone{control->object().position(), r, &control->object()};
      c.heading = control->object().forward();
    }
  convoy = c;
}

const HVY_UIJoystickController* Battlefield::joystick() const { return joystick_.get(); }
const HVY_UIDragController* Battlefield::aiming() const { return aiming_.get(); }
const HVY_MainCamera* Battlefield::camera() const { return camera_.get(); }

// The pointer leads into enemies, which scan() rebuilds, so it must not be kept past the next
// read(). Null when no entry has that body.
const Enemy* Battlefield::enemy_of(const engine::Object* body) const {
  for (const Enemy& e : enemies)
    if (e.body == body) return &e;
  return nullptr;
}

bool Battlefield::in_mission_scene(const engine::World& world) {
  return world.scene_name() == kMissionSceneName && GameManager::Instance();
}

bool Battlefield::read(const engine::World& world) {
  if (!in_mission_scene(world)) return false;
  const GameManager* gm = GameManager::Instance();
  if (manager_.get() != gm) {
    manager_ = engine::Ref<const GameManager>(gm);
    scanned_loads_ = ~0ull;
  }
  mission = gm->templvl;
  const std::string_view now = gm->State();
  const bool changed = now != state;
  state = std::string(now);
  time = world.time();
  // Controls that a lesson holds back show up later: looked for again soon.
  const double every = aiming_.get() && joystick_.get() ? kScanEvery : 1.0;
  const bool rescan = changed || world.scene_loads() != scanned_loads_ || time - scanned_at_ >= every;
  if (rescan) scan(world);

  tank = tank_.get();
  if (!tank) return true;
  position = tank->position();
  if (const engine::RigidBody* body = hull_.get()) {
    velocity = body->velocity;
    held = body->is_kinematic;
  }
  if (const engine::Image* bar = health_bar_.get()) health = bar->fill_amount();
  turret = nullptr;
  muzzle = nullptr;
  if (const HVY_TankGunController* gun = gun_.get()) {
    turret = gun->mainGun.get();
    muzzle = gun->barrelOut.get();
    loaded = !gun->reloading() && gun->currentAmmo > 0;
    shell_speed = static_cast<float>(gun->bulletVelocity());
    const HVY_TankController* drive = drive_.get();
    can_fire = gun->canControl && drive && drive->canControl;
  }
  repairs = PowerGenerator::healths.get();
  airstrikes = PowerGenerator::airStrikes.get();
  highlighted = MissileAttack::highlighted.get() ? MissileAttack::Enemy_Targets.get().get() : nullptr;

  // The rest is looked at as often as a person would take it in, not every frame.
  fresh = rescan || time - looked_at_ >= kLookEvery;
  if (!fresh) return true;
  looked_at_ = time;
  // Angles out of rotations only for the frames the pilot acts on.
  heading = tank->euler().y;
  turret_yaw = turret ? turret->euler().y : heading;
  attack = GameManager::PlayerAttack.get();
  // A level off the field, in the place among the others it had at the scan.
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    const engine::Object* l = levels_[i].get();
    asleep_[i] = l && !l->active_in_hierarchy() && world.hierarchy_version() == levels_hierarchy_;
  }
  read_enemies(world);
  // The objective counter: the group counts its targets once it has started.
  if (const Complete* group = group_.get()) {
    const bool counting = group->tempEnemyCount > 0;
    targets_total = counting ? group->tempEnemyCount : static_cast<int>(group->object().child_count());
    targets_left = counting ? Complete::EnemyCount.get() : targets_total;
  }
  read_supplies();
  read_goals();
  read_convoy();
  return true;
}

float AngleTo(float from, float to) {
  // fmod leaves a value between -360 and 360, so one correction is enough: from 350 to 10 gives
  // -340, then 20; from 10 to 350 gives 340, then -20.
  float d = std::fmod(to - from, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}

// x comes first, unlike the usual (y, x), so that angles start at +z and grow toward +x: x 1, z 1
// gives 45.
float HeadingOf(engine::Vec3 d) { return std::atan2(d.x, d.z) * kDegrees; }

// Height is left out: from (0, 0, 0) to (3, 50, 4) is 5.
float GroundDistance(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace autopilot
