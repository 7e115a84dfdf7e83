#pragma once
// What the runner's `dump` tells about the scene beyond its objects' paths: where each
// object is and what it carries, the buttons a player could press, and, in the mission
// scene, how the mission stands.
#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace app {

// Through the shortest text of the float, so that 0.1f shows as 0.1.
double shortest(float f);

// {path, active, position [x, y, z] in the world, heading (degrees about the vertical,
// 0 to 360), tag, components (class names; a collider as "Collider:box", ...)}.
nlohmann::json describe_object(const engine::Object& object);

// Every button, active or not: {path, handler, argument, pressable, rect, shown}. `rect`
// is [x, y, width, height] in pixels of a window of that size, origin top left: where the
// button can be pressed (within its list's frame), null when it is not on the screen;
// `shown` tells whether a player can see and reach it there (nothing over its middle).
nlohmann::json describe_buttons(const engine::World& world, int window_width, int window_height);

// A point of a window of that size in pixels, origin top left, on the widgets' canvas.
engine::Vec2 window_to_canvas(double x, double y, int window_width, int window_height);

// While the mission scene is loaded: {number, state, health, targets_total,
// targets_left, airstrikes, repairs}; otherwise null.
nlohmann::json describe_mission(const engine::World& world);

}  // namespace app
