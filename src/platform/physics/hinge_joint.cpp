/*
 * Joins the hinge to the physics system on enable and takes it out on disable.
 */
#include "platform/physics/hinge_joint.h"

#include "platform/physics/physics_system.h"
#include "platform/world.h"

namespace engine {

void HingeJoint::on_enable() { world().system<PhysicsSystem>().attach(*this); }
void HingeJoint::on_disable() { world().system<PhysicsSystem>().detach(*this); }

}  // namespace engine
