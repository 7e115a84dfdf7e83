#pragma once
// The touch controls and the player camera rig of the mission scene: the drive
// joystick, the aiming area, the dashboard buttons, the turret reset, and the camera
// rig on the tank. Adds components to the HUD widgets under Canvas/Controls and to the
// tank and camera the mission controller points at.
namespace engine {
class World;
}
class GameManager;

void AuthorControls(engine::World& world, GameManager& gm);
