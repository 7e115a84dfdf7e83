#pragma once
// A small demonstration scene that exercises the engine (buttons, a slider, a timed
// sequence, the profile, a sound), kept for checking the runner itself.
//
//   Canvas/Title          text
//   Canvas/Clicks         text "Clicks: N", N from the profile key "demoClicks"
//   Canvas/CountButton    button DemoButtons count: demoClicks + 1, plays "buttonclick"
//   Canvas/PauseButton    button DemoButtons pause: time scale 0 <-> 1; Label says which
//   Canvas/QuitButton     button DemoButtons quit: ends the run
//   Canvas/Volume         slider 0..1, stored as the float "demoVolume"; VolumeLabel shows it
//   Canvas/Progress       image filled with the game time until the banner shows
//   Canvas/Banner         off at first; switched on after 1 s of game time, plays "ready"
namespace engine {
class World;
}

namespace app {

inline constexpr const char* kDemoSceneName = "Demo";
inline constexpr int kDemoSceneIndex = 99;
inline constexpr double kDemoBannerDelay = 1.0;

void build_demo_scene(engine::World& world);

}  // namespace app
