#pragma once
// What of an enemy a shell can strike: the colliders on the body's children tagged as
// hull, each held in a ball. A shell whose path keeps clear of every ball cannot strike
// that enemy, so the path need not be cast past the last ball it comes near.
#include <vector>

#include "platform/math.h"

namespace engine {
class Collider;
class Object;
}  // namespace engine

namespace autopilot {

// The enemy body a collider belongs to: hit colliders sit on its direct children.
const engine::Object* BodyOf(const engine::Collider& c);

struct HullBall {
  engine::Vec3 centre;
  float radius = 0;
};

// Adds a ball around each hull collider of the body, as the physics shapes it from the
// collider's size and its object's scale; false if one has a shape no ball is worked out
// for (ground), and then nothing can be said.
bool AddHullBalls(const engine::Object& body, std::vector<HullBall>& out);

// Whether some point of the segment from `a` to `b` lies within `slack` of the ball.
bool ComesNear(engine::Vec3 a, engine::Vec3 b, const HullBall& ball, float slack);

}  // namespace autopilot
