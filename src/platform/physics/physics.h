#pragma once
// Physics for the game: rigid bodies, colliders, wheels and the queries.
//   RigidBody      mass, velocity, forces, kinematic flag
//   Collider       box, sphere, capsule, mesh or height field; trigger flag
//   WheelCollider  ray-cast suspension wheel driven by motor and brake torque
//   HingeJoint     holds a body to another so that it only turns about one axis
//   PhysicsSystem  world.system<PhysicsSystem>(): ray casts and sphere overlaps
// Components receive on_trigger_enter/exit and on_collision_enter after each step.
#include "platform/physics/collider.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
