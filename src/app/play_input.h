#pragma once
// What every run that plays through a player's devices shares (a window, the autopilot, a
// replay): the keys that press on-screen buttons and, before each frame, the fingers
// handed over and the drive controller's mode taken from the keys held. One place, so a
// replay plays the events as the run that recorded them did.
#include <vector>

#include "platform/input_feed.h"

namespace engine {
class World;
}

namespace app {

// Space fires, V changes the camera, Q calls the airstrike, R repairs, Escape pauses and
// resumes from the pause panel.
const std::vector<engine::KeyButton>& KeyButtons();

// After the frame's events: keys drive through the drive controller's keyboard mode
// while a drive key is held, the touch controls drive otherwise.
void BeforeFrame(engine::World& world, engine::InputFeed& feed);

}  // namespace app
