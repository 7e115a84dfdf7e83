#pragma once
// What the supply drops do to their items and smoke boxes: showing or hiding what the
// player sees of an item, and turning a pick-up towards the player's tank.
#include "platform/math.h"
#include "platform/object.h"

namespace SupplyItems {

// Every renderer of the item and its parts, so an item inside a smoke box stays unseen.
void ShowMesh(engine::Object& item, bool shown);

// Turns an object about the vertical to face a point; it stays upright, as a crate under a
// parachute or a pick-up on the ground does.
void FaceLevel(engine::Object& o, engine::Vec3 target);

}  // namespace SupplyItems
