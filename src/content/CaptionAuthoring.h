#pragma once
// Captions of the mission HUD that pop in when a step switches them on: a line of bold
// text on a dark panel, hidden until then.
#include <string>

#include "platform/math.h"

namespace engine {
class Object;
class World;
}  // namespace engine

// A holder filling the canvas, made once under "Canvas" (or at the root without one).
engine::Object& CaptionHolder(engine::World& world, const std::string& name);

// A hidden caption centred `below_top` canvas units under the top edge; its tween pops it
// in whenever an activation step switches it on.
engine::Object& AuthorCaption(engine::World& world, engine::Object& holder, const std::string& name,
                              const std::string& words, float below_top, engine::Color color);
