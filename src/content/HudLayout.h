#pragma once
// Where the mission's HUD sits on the 1280 x 720 canvas and how it looks: health and
// reload bars top left, objectives top centre, minimap and pause top right, joystick
// bottom left, fire with airstrike and repair stacked above it bottom right, the panels
// dimming the battlefield. Objects the scene lacks are skipped.
namespace engine {
class World;
}

void AuthorHudLayout(engine::World& world);
