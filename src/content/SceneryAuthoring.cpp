/*
 * Turns each mission's layout props into objects under that mission's level root: a turning radar
 * mast, or a chain depot with its crane and magnet. AuthorScenery walks the missions, skips levels
 * that are missing or already furnished, and hands each prop to the builder for its kind. Heights
 * come from the same MissionTerrain that levelled pads under these props, so the bases meet the
 * ground. The builders only assemble shapes and attach behaviours, which do the moving afterwards.
 */
#include "content/SceneryAuthoring.h"

#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"

#include <array>
#include <memory>
#include <string>

#include "enemies/movingWheels.h"
#include "mission/GameManager.h"
#include "platform/animation.h"
#include "platform/curve.h"
#include "platform/object.h"
#include "platform/object_list.h"
#include "platform/render.h"
#include "platform/world.h"
#include "scenery/MoveChain_L8_Anim.h"
#include "scenery/Rotator.h"
#include "scenery/testmagneticeffect.h"

namespace {

using engine::Color;
using engine::Object;
using engine::Vec3;
using engine::World;

// Where the masts and the depot stand is the mission's layout (its props).
constexpr double kRadarWindUp = 3.0;          // seconds: the dish winds up to its turn
// Scaled, the tread is about 1.8 m wide, 0.6 m high and 6.8 x 3 = 20.4 m long.
constexpr Vec3 kChainScale{2.6f, 0.6f, 3.f};  // the tread's model is 0.7 x 1 x 6.8 metres
// Applied along the depot's local z, the tread's long axis: the rollers sit at -10 and 10, just
// inside tread ends at 10.2. Change it together with the chain's z scale.
constexpr float kRollerX = 10.f;
constexpr float kMagnetHeight = 7.f;

constexpr Color kSteel{0.42f, 0.44f, 0.42f, 1};
constexpr Color kDarkSteel{0.22f, 0.23f, 0.22f, 1};
constexpr Color kRadarWhite{0.82f, 0.84f, 0.8f, 1};

Object& Make(World& world, std::string name, Object* parent) {
  Object& o = world.create(std::move(name), parent);
  o.set_active(true);
  return o;
}

// Makes a new material on each call, even for a repeated name; parts share one only when the same
// pointer is passed on, as the dish's two parts do.
std::shared_ptr<engine::Material> Paint(const std::string& name, Color c) {
  auto m = engine::make_material(name);
  m->color = c;
  return m;
}

// A shape of the mesh library stretched to `size`.
Object& Shape(World& world, const std::string& name, Object& parent, const char* mesh, Vec3 at, Vec3 size,
              const std::shared_ptr<engine::Material>& paint) {
  Object& o = Make(world, name, &parent);
  o.set_local_position(at);
  o.set_local_scale(size);
  o.add<engine::Renderer>().set_material(paint);
  auto asset = std::make_shared<engine::Mesh>();
  asset->name = mesh;
  o.add<engine::MeshFilter>().mesh = asset;
  return o;
}

// The mast is 6 m tall and centred at 3, so its foot is on the ground. The Rotator sits on the
// separate head, so the dish turns while the mast stays still.
void AuthorRadar(World& world, Object& level, const Prop& mast, const MissionTerrain& ground) {
  Object& radar = Make(world, "RadarMast", &level);
  radar.set_position(ground.on_ground(mast.at));
  Shape(world, "Mast", radar, "cylinder", {0.f, 3.f, 0.f}, {0.5f, 6.f, 0.5f}, Paint("RadarMast", kDarkSteel));
  Object& head = Make(world, "Dish", &radar);
  head.set_local_position({0.f, 6.2f, 0.f});
  auto& turn = head.add<Rotator>();
  turn.curve.keys = {{0.0, 0.f}, {kRadarWindUp, 1.f}};
  turn.speed = mast.turn;
  auto white = Paint("RadarDish", kRadarWhite);
  Shape(world, "Reflector", head, "box", {0.f, 0.8f, 0.4f}, {3.4f, 1.6f, 0.15f}, white);
  Shape(world, "Feed", head, "cylinder", {0.f, 0.8f, 1.2f}, {0.12f, 0.12f, 1.6f}, white);
}

void AuthorDepot(World& world, Object& level, const Prop& prop, const MissionTerrain& ground) {
  Object& depot = Make(world, "ChainDepot", &level);
  depot.set_position(ground.on_ground(prop.at));
  depot.set_euler({0.f, prop.heading, 0.f});
  // Named for the tread it is, so that the window draws its links scrolling.
  Object& belt = Shape(world, "ChainTrack", depot, "tank_track", {0.f, 1.2f, 0.f}, kChainScale,
                       Paint("DepotChain", kDarkSteel));
  auto& chain = depot.add<MoveChain_L8_Anim>();
  chain.agent = engine::Ref<Object>(belt);
  for (const float x : {-kRollerX, kRollerX}) {
    Object& roller = Make(world, x < 0 ? "RollerWheels" : "RollerWheelsFar", &depot);
    roller.set_local_position({0.f, 1.2f, x});
    roller.add<engine::Animation>().add_clip("spin", 0.8, true);
    roller.add<movingWheels>();
    Shape(world, "Wheel", roller, "tank_wheel", {}, {1.f, 1.4f, 1.4f}, Paint("DepotRoller", kSteel));
  }

  // Parented to the level, not the depot, so the depot's heading neither swings the crane round
  // nor turns it.
  Object& crane = Make(world, "Crane", &level);
  crane.set_position(ground.on_ground(prop.crane));
  Shape(world, "Tower", crane, "box", {0.f, kMagnetHeight * 0.5f, 0.f}, {0.8f, kMagnetHeight, 0.8f},
        Paint("CraneSteel", kSteel));
  Object& magnet = Make(world, "Magnet", &crane);
  magnet.set_local_position({0.f, kMagnetHeight, 0.f});
  // Aim only after crane and magnet are in place, since the direction depends on where the magnet
  // stands. The target point is 1.2 above the ground.
  magnet.look_at(ground.on_ground(prop.looks_at, 1.2f));
  magnet.add<testmagneticeffect>();
  Shape(world, "Plate", magnet, "cylinder", {}, {1.6f, 0.4f, 1.6f}, Paint("Magnet", kDarkSteel));
}

}  // namespace

void AuthorScenery(World& world, GameManager& gm) {
  world.build([&] {
    for (int mission = 1; mission <= kMissionCount; ++mission) {
      Object* level = engine::lists::at(gm.levels, mission);
      // Tested once per level, before its props are made: inside the loop below, a first mast
      // would block every later prop of the same mission.
      if (!level || level->find("RadarMast") || level->find("ChainDepot")) continue;
      const MissionTerrain& ground = MissionTerrain::For(mission);
      for (const Prop& prop : MissionLayoutFor(mission).props) {
        if (prop.kind == Prop::Kind::Radar) AuthorRadar(world, *level, prop, ground);
        if (prop.kind == Prop::Kind::Depot) AuthorDepot(world, *level, prop, ground);
      }
    }
  });
}
