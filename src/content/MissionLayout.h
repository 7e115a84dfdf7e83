#pragma once
// One battlefield's layout as its data file describes it: the ground, where the player's
// tank starts, the enemies and what wakes them, the convoy's route, the obstacles and
// props. Each mission has one file, assets/missions/missionNN.json; the authoring code
// reads it and places everything on the mission's terrain.
//
// Positions are metres on the ground plane, [x, z], in the mission's level (which sits at
// the world's origin). Headings are degrees about the vertical, 0 facing +z and 90 +x.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/math.h"

// A broken or missing mission file: a developer's mistake, so loading the scene stops.
// The message names the file and the field.
class MissionDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A shape of the ground, added on top of the gentle noise.
struct TerrainFeature {
  enum class Kind {
    Hill,     // a round rise of `height` over `radius`
    Valley,   // a round hollow `height` deep
    Ridge,    // a long rise from `at` to `to`, `radius` wide on either side
    Plateau,  // a flat-topped rise: level within half the radius, sloping to the rim
  };
  Kind kind = Kind::Hill;
  engine::Vec2 at;
  engine::Vec2 to;  // ridges only
  float radius = 0;
  float height = 0;
};

struct TerrainShape {
  engine::Vec2 corner;  // the play area's lowest x and z; boundary walls stand on its edges
  engine::Vec2 size;
  float cell = 4;           // metres between height samples
  unsigned seed = 1;        // the noise's seed: the same seed, the same ground
  float roughness = 1;      // amplitude of the noise, metres
  float max_grade = 0.45f;  // steepest rise per metre anywhere a tank can drive
  std::vector<TerrainFeature> features;
};

enum class EnemyKind {
  Tank,   // a tank of the line, can chase
  Heavy,  // a bigger, tougher tank, can chase
  Gun,    // a dug-in gun position behind sandbags; never moves
};

enum class EnemyRole {
  Line,      // on the field from the end of loading (or woken by a zone or an ambush)
  Defender,  // waits inside the castle until four targets are left
  Wave,      // a reinforcement, called in wave after wave
};

struct EnemyPlacement {
  EnemyKind kind = EnemyKind::Tank;
  engine::Vec2 at;
  std::optional<float> heading;  // none: facing the player's start
  bool chase = false;            // drives to the player's tank while the alert is up
  EnemyRole role = EnemyRole::Line;
  std::optional<int> practice;  // a PracticeTarget position: hidden until its zone reveals it
};

struct Area {
  engine::Vec2 at;  // centre
  engine::Vec2 size;
};

// Entering it wakes the listed targets (numbered from 1 in the enemy list) and shows a
// caption for a moment.
struct WakeZone {
  Area area;
  std::vector<int> wakes;
  std::string caption;
};

// On a convoy's route: the player's tank leaving it wakes one target, or 0 for the whole
// enemy group.
struct Ambush {
  Area area;
  int wakes = 0;
};

struct ConvoyRoute {
  int vehicles = 0;
  // Sixteen waypoints park the column at the last one, where the destination is.
  std::vector<engine::Vec2> route;
  std::vector<Ambush> ambushes;
};

enum class ObstacleKind { Building, Rock, Wall, Wreck, Tree };

// Something solid that stops tanks and shells. Trees take their height from size[1] and
// their crown's spread from size[0].
struct Obstacle {
  ObstacleKind kind = ObstacleKind::Rock;
  engine::Vec2 at;
  engine::Vec3 size;  // [width, height, depth]
  float heading = 0;
};

// A stand of trees, scattered by the terrain's seed over a disc; none grows where
// something stands or drives (the start, enemies, obstacles, zones, the convoy's road).
struct Woods {
  engine::Vec2 at;
  float radius = 30;
  int trees = 8;
};

struct Gunship {
  engine::Vec2 at;
  float altitude = 30;  // above the ground under it
  float range = 70;     // its guns' reach, a sphere around it
};

struct Castle {
  Area area;        // inside the walls
  float wall = 6;   // height of the curtain walls
  float gate = 14;  // the gap in the wall that faces the player's start
};

// An opening shown from a camera of its own: where the camera stands and looks, and
// where each of the intro's pieces (named as the scene names them) appears.
struct IntroPiece {
  std::string name;
  engine::Vec2 at;
  float height = 0;  // above the ground: fliers fly
};
struct IntroShot {
  engine::Vec2 camera;
  float camera_height = 30;
  engine::Vec2 looks_at;
  std::vector<IntroPiece> pieces;
};

// The tutorial's marks on the ground of missions 1 to 3: the arrows that point the way
// and the smoke markers (by their named positions, WayArrow and SmokeMarker), and
// mission 1's finish.
struct LessonSpot {
  int position = 0;
  engine::Vec2 at;
  float heading = 0;  // arrows: where they point
};
struct LessonMarks {
  std::vector<LessonSpot> arrows;
  std::vector<LessonSpot> markers;
  std::optional<engine::Vec2> finish;  // the zone that wins the mission ("check1")
};

// Scenery that moves: a radar mast whose dish turns `turn` degrees a frame, or a depot's
// chain between two rollers, turned to `heading`, with a crane at `crane` whose magnet
// looks at `looks_at`.
struct Prop {
  enum class Kind { Radar, Depot };
  Kind kind = Kind::Radar;
  engine::Vec2 at;
  float heading = 0;
  float turn = 1;
  engine::Vec2 crane;
  engine::Vec2 looks_at;
};

struct MissionLayout {
  int mission = 0;
  std::string name;
  std::filesystem::path file;
  TerrainShape terrain;
  engine::Vec2 start;
  std::vector<EnemyPlacement> enemies;  // the targets, in the enemy group's order
  std::vector<WakeZone> zones;
  std::optional<ConvoyRoute> convoy;
  std::vector<Obstacle> obstacles;  // the woods' trees included, after the authored ones
  std::vector<Gunship> gunships;
  std::optional<Area> completion_zone;  // appears when two targets are left; reaching it wins
  std::optional<Area> base;             // rolling in starts the reinforcement clock
  std::optional<Castle> castle;
  std::optional<float> countdown;  // the countdown's starting value
  std::optional<IntroShot> intro;
  std::optional<LessonMarks> lesson;
  std::vector<Prop> props;
};

inline constexpr int kMissionCount = 15;

// Reads and checks one mission file. Throws MissionDataError naming the file and field.
MissionLayout LoadMissionLayout(const std::filesystem::path& file, int mission);

// assets/missions/missionNN.json
std::filesystem::path MissionLayoutPath(int mission);

// The layout of mission 1 to 15, read on first use and kept for the run.
const MissionLayout& MissionLayoutFor(int mission);
