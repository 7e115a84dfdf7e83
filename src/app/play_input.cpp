/*
 * Supplies the table from keys to on-screen buttons and the step before each frame, which delivers
 * input and then sets the controller type afresh.
 */
#include "app/play_input.h"

#include "platform/world.h"
#include "tank/HVY_Settings.h"

namespace app {

const std::vector<engine::KeyButton>& KeyButtons() {
  // Escape stands twice because pausing and resuming are different buttons.
  static const std::vector<engine::KeyButton> keys = {
      {"Space", "Canvas/Controls/FireButton"},
      {"V", "Canvas/Controls/CameraButton"},
      {"Q", "Canvas/Controls/AirstrikeControl/AirstrikeButton"},
      {"R", "Canvas/Controls/RepairControl/RepairButton"},
      {"Escape", "Canvas/Panels/PausePanel/ResumeButton"},
      {"Escape", "Canvas/Controls/PauseButton/Button"},
  };
  return keys;
}

// The type is a shared setting, so it must be set before the world steps.
void BeforeFrame(engine::World& world, engine::InputFeed& feed) {
  feed.deliver(world);
  HVY_Settings::Instance().controllerType =
      feed.drive_keys_held() ? HVY_Settings::ControllerType::Keyboard : HVY_Settings::ControllerType::Mobile;
}

}  // namespace app
