#pragma once
// The ground of one mission: heights on a regular grid over its play area, made from the
// layout's seed and shapes. The same layout always gives the same ground, so tests and
// tools can ask where the ground is without loading the scene.
//
// Pads are levelled where things stand (the start, each enemy, obstacles, the castle)
// and the convoy's route is graded into a road whose height runs straight from waypoint
// to waypoint, as the trucks drive it. Nowhere is steeper than the layout's grade, which
// the tanks climb.
#include <memory>

#include "content/MissionLayout.h"
#include "platform/math.h"
#include "platform/physics/physics_types.h"

// The convoy lines up behind its first waypoint, this far between vehicles, on a stretch
// of road graded like the rest of the route. The tail is the far end of that stretch.
inline constexpr float kConvoyGap = 14;
engine::Vec2 ConvoyTail(const ConvoyRoute& convoy);

class MissionTerrain {
 public:
  explicit MissionTerrain(const MissionLayout& layout);

  // The terrain of mission 1 to 15, made on first use and kept for the run.
  static const MissionTerrain& For(int mission);

  // Samples in the terrain object's frame: its position is corner().
  const std::shared_ptr<const engine::HeightField>& field() const { return field_; }
  engine::Vec3 corner() const { return corner_; }
  engine::Vec2 size() const;

  // Ground height at a point of the level, clamped to the play area's edge.
  float height_at(float x, float z) const;
  engine::Vec3 on_ground(engine::Vec2 p, float lift = 0) const {
    return {p.x, height_at(p.x, p.y) + lift, p.y};
  }
  // The steepest rise per metre of any triangle of the grid.
  float steepest_grade() const;

 private:
  std::shared_ptr<const engine::HeightField> field_;
  engine::Vec3 corner_;
};
