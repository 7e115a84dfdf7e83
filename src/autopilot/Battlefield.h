#pragma once
// The mission as the autopilot sees it: its own tank, the enemies and their ranges, the
// supplies lying about, the zones that end a mission, the convoy. Read from the scene
// between frames; nothing here changes it. What is where in the scene (the tank's parts,
// the enemies, the zones) is looked up now and then; what moves is read every frame.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/entity.h"
#include "platform/math.h"

class AircraftGunShooting;
class Complete;
class E1health;
class GameManager;
class HVY_MainCamera;
class HVY_TankController;
class HVY_TankGunController;
class HVY_UIDragController;
class HVY_UIJoystickController;
class LevelStarter;
class WayPoints;
class activatorDeactivator;

namespace engine {
class Image;
class Object;
class RigidBody;
class World;
}  // namespace engine

namespace autopilot {

struct Enemy {
  const engine::Object* body = nullptr;  // carries its health
  engine::Vec3 position;
  engine::Vec3 velocity;  // since the last look
  float health = 0;
  float range = 0;      // how near it opens fire (0: its gun is off)
  bool active = false;  // on the field
  bool alive = false;   // not dying
  bool target = false;  // counts for the objective
  bool chaser = false;  // drives to the player's tank while the alert is up
  bool aircraft = false;
  engine::Ref<const E1health> source;  // where the health is read
};

struct Supply {
  engine::Vec3 position;
  bool repair = false;  // a repair kit, else an airstrike
};

// A trigger volume the player's tank should drive into.
struct Zone {
  engine::Vec3 centre;
  float radius = 0;  // how near the centre counts as inside, roughly
  const engine::Object* object = nullptr;
};

struct Convoy {
  std::vector<engine::Vec3> vehicles;  // the column, lead first
  engine::Vec3 heading;                // where the lead drives
  std::optional<Zone> escort;          // stay inside it
  bool moving = false;
};

class Battlefield {
 public:
  // Brings the picture up to date; false outside a mission scene.
  bool read(const engine::World& world);
  // Whether a mission scene is up, as read would tell.
  static bool in_mission_scene(const engine::World& world);

  // The enemies, supplies, zones and convoy (and the tank's heading and turret angle)
  // were looked at again this frame, a few times a second; the rest of the tank's own
  // state is read every frame.
  bool fresh = false;

  int mission = 0;
  std::string state;  // "loading", "playing", "paused", "won", "lost"
  double time = 0;    // game seconds

  // The player's tank.
  const engine::Object* tank = nullptr;
  engine::Vec3 position;
  float heading = 0;  // degrees about the vertical
  engine::Vec3 velocity;
  bool held = false;  // kinematic: something holds it still
  float health = 1;
  const engine::Object* turret = nullptr;
  const engine::Object* muzzle = nullptr;
  float turret_yaw = 0;
  bool loaded = false;  // the gun can fire now
  bool can_fire = false;
  float shell_speed = 250;
  int repairs = 0;
  int airstrikes = 0;
  int targets_left = 0;
  int targets_total = 0;
  int attack = 0;  // damage of one shell
  // An enemy under the aim, as the airstrike button would take it.
  const engine::Object* highlighted = nullptr;

  std::vector<Enemy> enemies;
  // Those of them on the field and alive, in the same order, as of the last look; and of
  // these, the ones whose guns are on.
  std::vector<const Enemy*> on_field;
  std::vector<const Enemy*> gunners;
  std::vector<Supply> supplies;
  std::vector<Zone> goals;  // reaching any of them wins
  std::vector<Zone> wakes;  // rolling in wakes enemies (or the next step of a lesson)
  std::optional<Convoy> convoy;

  // The controls the fingers work.
  const HVY_UIJoystickController* joystick() const;
  const HVY_UIDragController* aiming() const;
  const HVY_MainCamera* camera() const;

  const Enemy* enemy_of(const engine::Object* body) const;

 private:
  void scan(const engine::World& world);
  void read_enemies(const engine::World& world);
  void read_supplies();
  void read_goals();
  void read_convoy();

  std::uint64_t scanned_loads_ = ~0ull;
  double scanned_at_ = -1e9;
  engine::Ref<const GameManager> manager_;
  engine::Ref<const engine::Object> tank_;
  engine::Ref<const engine::RigidBody> hull_;
  engine::Ref<const HVY_TankGunController> gun_;
  engine::Ref<const HVY_TankController> drive_;
  engine::Ref<const engine::Image> health_bar_;
  engine::Ref<const HVY_UIJoystickController> joystick_;
  engine::Ref<const HVY_UIDragController> aiming_;
  engine::Ref<const HVY_MainCamera> camera_;
  engine::Ref<const Complete> group_;
  std::vector<engine::Ref<const engine::Object>> target_bodies_;
  std::vector<engine::Ref<const engine::Object>> aircraft_;
  // What the scan found, with the level it lies in (-1: none): what lies in a level off
  // the field is off too, and is passed over without a look.
  template <class T>
  struct InLevel {
    engine::Ref<const T> ref;
    int level = -1;
  };
  std::vector<InLevel<engine::Object>> items_;
  std::vector<InLevel<LevelStarter>> last_zones_;
  std::vector<InLevel<engine::Object>> tutorial_ends_;
  std::vector<InLevel<engine::Object>> wake_zones_;
  std::vector<InLevel<engine::Object>> convoy_;
  // What a walk over the scene finds, each list in the scene's order.
  struct Found {
    std::vector<const AircraftGunShooting*> guns;  // on the field or not
    std::vector<const LevelStarter*> starters;
    std::vector<const activatorDeactivator*> switches;
    std::vector<const E1health*> healths;
    std::vector<const engine::Object*> items, tutorial_ends, checks, convoy;
    void append(const Found& more);
  };
  // The finds at and below an object near the top of the scene, as of what that part held
  // when it was walked: good, the pointers too, while it holds the same.
  struct Part {
    engine::Ref<const engine::Object> top;
    unsigned held = 0;
    Found found;
  };
  std::unordered_map<const engine::Object*, Part> parts_;
  std::vector<engine::Ref<const engine::Object>> levels_;
  std::uint64_t levels_hierarchy_ = 0;  // the scene's hierarchy when the levels were told
  std::vector<char> asleep_;            // by level, at this look
  bool asleep(int level) const { return level >= 0 && asleep_[static_cast<std::size_t>(level)]; }
  // The enemies of one level, a run of the list: while the level is off the field and
  // nothing in it moved, none of them is on the field or anywhere else.
  struct Sleepers {
    std::size_t begin = 0, end = 0;
    engine::Ref<const engine::Object> level;
    bool seen = false;     // the level's pose and moves below are as of the last read
    bool settled = false;  // read still with a time step: a read again changes nothing
    unsigned pose = 0;
    unsigned moves = 0;
    std::uint64_t hierarchy = 0;
    bool targets = false;  // holds targets: always read, as those still asleep are driven to
  };
  std::vector<Sleepers> sleepers_;
  double enemies_read_at_ = -1;
  double looked_at_ = -1e9;
};

// Degrees from one heading to another, -180 to 180.
float AngleTo(float from, float to);
// The heading of a direction on the ground, degrees (0 along +z, 90 along +x).
float HeadingOf(engine::Vec3 direction);
float GroundDistance(engine::Vec3 a, engine::Vec3 b);

}  // namespace autopilot
