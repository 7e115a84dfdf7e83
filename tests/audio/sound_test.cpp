/*
 * Checks which audio source each sound identifier starts and stops, which music object or listener
 * control survives a scene load, and how the music level mutes. Two tables drive the manager
 * tests: one ties source fields to names, the other lists the names each identifier should play
 * and stop. BuildManager fills a world from the first table and Playing reads it back as names, so
 * expectations are plain lists of strings. The tests that need a world begin with fresh_run, and
 * the order of loads and steps inside them matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/BGMusicScript.h"
#include "audio/Sound.h"
#include "audio/SoundMenager.h"
#include "audio/VolumeValueChange.h"
#include "platform/audio.h"
#include "platform/world.h"

namespace {

// The member pointer lets one loop assign, start or inspect any source field; the name serves as
// object name, clip name and expected value.
struct SourceName {
  SoundMenager::Source SoundMenager::*member;
  const char* name;
};
// Playing and the expected lists both walk this table in order, so they compare without sorting. A
// source field not listed here is neither built nor looked at.
const SourceName kSources[] = {
    {&SoundMenager::main1, "main1"},
    {&SoundMenager::buttonclick, "buttonclick"},
    {&SoundMenager::tankupgrade, "tankupgrade"},
    {&SoundMenager::getPos, "getPos"},
    {&SoundMenager::v_planes, "v_planes"},
    {&SoundMenager::v_pannels, "v_pannels"},
    {&SoundMenager::coin, "coin"},
    {&SoundMenager::fail, "fail"},
    {&SoundMenager::zoom, "zoom"},
    {&SoundMenager::resetturret, "resetturret"},
    {&SoundMenager::missileattack, "missileattack"},
    {&SoundMenager::targethit, "targethit"},
    {&SoundMenager::enemytankfire, "enemytankfire"},
    {&SoundMenager::orderrecieved, "orderrecieved"},
    {&SoundMenager::inforcementarrived, "inforcementarrived"},
    {&SoundMenager::gogogo, "gogogo"},
    {&SoundMenager::visualontarget, "visualontarget"},
    {&SoundMenager::demoaircraft, "demoaircraft"},
};

// A manager with every source on a child of its own, each with a long clip of its name.
SoundMenager& BuildManager(engine::World& w, const std::string& name = "Sounds") {
  SoundMenager* manager = nullptr;
  w.build([&] {
    engine::Object& root = w.create(name);
    manager = &root.add<SoundMenager>();
    for (const auto& s : kSources) {
      auto& source = w.create(s.name, &root).add<engine::AudioSource>();
      source.clip = engine::make_clip(s.name, 60.0);
      // Off, so a source found playing was started by the test itself; otherwise the rows that
      // expect silence would fail.
      source.play_on_awake = false;
      manager->*s.member = &source;
    }
  });
  return *manager;
}

// Skips a field that is null or whose object is gone, which the missing-source test relies on.
std::vector<std::string> Playing(const SoundMenager& m) {
  std::vector<std::string> out;
  for (const auto& s : kSources)
    if (const engine::AudioSource* source = (m.*s.member).get(); source && source->is_playing())
      out.push_back(s.name);
  return out;
}

// Start and stop are separate columns because they differ: Button and Upgrade start a source that
// StopSound leaves running.
struct Mapping {
  SoundGame id;
  const char* played;   // nullptr: nothing
  const char* stopped;  // nullptr: nothing
};
// main1 expects silence although a source of that name exists, and DemoAircraft shares
// visualontarget with VisualOnTarget. The last two rows, 16 and -1, lie just outside the range
// from Button (0) to DemoAircraft (15).
const Mapping kMappings[] = {
    {SoundGame::Button, "buttonclick", nullptr},
    {SoundGame::main1, nullptr, nullptr},
    {SoundGame::GetIntoPos, "getPos", "getPos"},
    {SoundGame::Upgrade, "tankupgrade", nullptr},
    {SoundGame::coin, "coin", "coin"},
    {SoundGame::Plane, "v_planes", "v_planes"},
    {SoundGame::VPannel, "v_pannels", "v_pannels"},
    {SoundGame::Fail, "fail", "fail"},
    {SoundGame::Attack, "missileattack", "missileattack"},
    {SoundGame::TargetHit, "targethit", "targethit"},
    {SoundGame::Enemyfire, "enemytankfire", "enemytankfire"},
    {SoundGame::OrderRecieved, "orderrecieved", "orderrecieved"},
    {SoundGame::InforcementArived, "inforcementarrived", "inforcementarrived"},
    {SoundGame::GoGoGo, "gogogo", "gogogo"},
    {SoundGame::VisualOnTarget, "visualontarget", "visualontarget"},
    {SoundGame::DemoAircraft, "visualontarget", "visualontarget"},
    {static_cast<SoundGame>(16), nullptr, nullptr},
    {static_cast<SoundGame>(-1), nullptr, nullptr},
};

TEST(SoundMenager, EachIdentifierPlaysAndStopsItsSource) {
  for (const auto& m : kMappings) {
    SCOPED_TRACE(static_cast<int>(m.id));
    // A new world for each row, so a sound started by one identifier cannot show up under the
    // next.
    auto w = engine::World::fresh_run();
    SoundMenager& sounds = BuildManager(*w);
    w->step(0.02);

    sounds.PlaySound(m.id);
    EXPECT_EQ(Playing(sounds), m.played ? std::vector<std::string>{m.played} : std::vector<std::string>{});

    // With all 18 sources running, StopSound must silence exactly the mapped one: coin leaves 17
    // playing, Button leaves all 18.
    for (const auto& s : kSources) (sounds.*s.member)->play();
    sounds.StopSound(m.id);
    std::vector<std::string> expected;
    for (const auto& s : kSources)
      if (!m.stopped || std::string(s.name) != m.stopped) expected.push_back(s.name);
    EXPECT_EQ(Playing(sounds), expected);
  }
}

// Spot checks along the range: an identifier inserted ahead of Fail would move it from 7 to 8 and
// fail here.
TEST(SoundMenager, TheEnumerationKeepsItsNumbers) {
  EXPECT_EQ(static_cast<int>(SoundGame::Button), 0);
  EXPECT_EQ(static_cast<int>(SoundGame::Upgrade), 3);
  EXPECT_EQ(static_cast<int>(SoundGame::Fail), 7);
  EXPECT_EQ(static_cast<int>(SoundGame::InforcementArived), 12);
  EXPECT_EQ(static_cast<int>(SoundGame::DemoAircraft), 15);
}

TEST(SoundMenager, AMissingSourcePlaysNothing) {
  auto w = engine::World::fresh_run();
  SoundMenager& sounds = BuildManager(*w);
  // Two ways to be missing: the coin field still refers to a destroyed object, while buttonclick
  // is cleared outright.
  w->destroy(sounds.coin->object());
  sounds.buttonclick = nullptr;
  w->step(0.02);
  sounds.PlaySound(SoundGame::coin);
  sounds.PlaySound(SoundGame::Button);
  sounds.StopSound(SoundGame::coin);
  EXPECT_TRUE(Playing(sounds).empty());
}

TEST(SoundMenager, EachScenesManagerTakesOverWhenItLoads) {
  auto w = engine::World::fresh_run();
  // Each scene's builder overwrites this, so after a load it points to that scene's manager.
  SoundMenager* built = nullptr;
  w->register_scene("Main", 1, [&](engine::World& world) { built = &BuildManager(world, "MenuSounds"); });
  w->register_scene("Levels", 2,
                    [&](engine::World& world) { built = &BuildManager(world, "MissionSounds"); });
  // Registering a scene does not run its builder, so there is no manager before the first load.
  EXPECT_EQ(SoundMenager::Singlton(), nullptr);
  ASSERT_TRUE(w->load_scene_now("Main"));
  EXPECT_EQ(SoundMenager::Singlton(), built);
  // A second manager in the same scene does not take over.
  SoundMenager& extra = BuildManager(*w, "Extra");
  EXPECT_NE(SoundMenager::Singlton(), &extra);
  ASSERT_TRUE(w->load_scene_now("Levels"));
  // Asserted because Singlton() is dereferenced further down.
  ASSERT_NE(SoundMenager::Singlton(), nullptr);
  EXPECT_EQ(SoundMenager::Singlton(), built);
  EXPECT_EQ(SoundMenager::Singlton()->object().name(), "MissionSounds");
}

// The menu scene with its music object: the music component first, its source after it.
void BuildMenuWithMusic(engine::World& w) {
  engine::Object& music = w.create("BGMusic");
  music.set_tag("music");
  music.add<BGMusicScript>();
  // Nothing calls play() on this source; the music test counts on it starting by itself.
  auto& source = music.add<engine::AudioSource>();
  source.clip = engine::make_clip("theme", 120.0);
  source.loop = true;
  // A marker: finding it after a reload shows the rest of the scene was built.
  w.create("MenuCanvas");
}

TEST(BGMusicScript, TheFirstMusicPlaysOnAndLaterCopiesAreRemoved) {
  auto w = engine::World::fresh_run();
  w->register_scene("Main", 1, BuildMenuWithMusic);
  w->register_scene("Levels", 2, [](engine::World& world) { world.create("Battlefield"); });
  ASSERT_TRUE(w->load_scene_now("Main"));
  BGMusicScript* first = BGMusicScript::Instance();
  ASSERT_NE(first, nullptr);
  engine::AudioSource* music = first->Music();
  ASSERT_NE(music, nullptr);
  // 100 steps of 0.02 bring the track to about 2 seconds, so a restart during the loads below
  // would leave time() well under the saved value.
  for (int i = 0; i < 100; ++i) w->step(0.02);
  ASSERT_TRUE(music->is_playing());
  const double played = music->time();
  const size_t sounds_before = w->sounds().size();

  // Passing through a scene without music shows the first object outlives its own scene; loading
  // Main again then builds the copy that has to go.
  ASSERT_TRUE(w->load_scene_now("Levels"));
  ASSERT_TRUE(w->load_scene_now("Main"));
  w->step(0.02);

  EXPECT_EQ(BGMusicScript::Instance(), first);
  ASSERT_TRUE(first->alive());
  // Counting by tag as well as by component shows the copy's whole object is gone, not just its
  // script.
  EXPECT_EQ(w->find_all_with_tag("music").size(), 1u);
  EXPECT_EQ(w->find_all<BGMusicScript>().size(), 1u);
  // The music did not start over, and the copy never sounded.
  EXPECT_TRUE(music->is_playing());
  EXPECT_GT(music->time(), played);
  EXPECT_EQ(w->sounds().size(), sounds_before);
  EXPECT_NE(w->find_path("MenuCanvas"), nullptr);
}

TEST(BGMusicScript, PlayMutesByTheMusicLevel) {
  // play() unmutes above 0, leaves mute alone at 0 and mutes below 0; playhome() unmutes above 0
  // and otherwise leaves mute alone. So at -1 an unmuted source ends muted after play() but stays
  // unmuted after playhome().
  struct Case {
    float level;
    bool muted_before;
    bool after_play;
    bool after_playhome;
  } cases[] = {
      {0.5f, true, false, false}, {0.5f, false, false, false}, {0.f, true, true, true},
      {0.f, false, false, false}, {-1.f, false, true, false},  {-1.f, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.muted_before ? " muted" : " unmuted"));
    auto w = engine::World::fresh_run();
    w->build([&] { BuildMenuWithMusic(*w); });
    BGMusicScript* bg = BGMusicScript::Instance();
    ASSERT_NE(bg, nullptr);
    // Set by hand because this scene has no slider to drive the static level.
    VolumeValueChange::slidval = c.level;
    bg->Music()->mute = c.muted_before;
    bg->play();
    EXPECT_EQ(bg->Music()->mute, c.after_play);
    // Put back so playhome() is judged from the same start, not from what play() left.
    bg->Music()->mute = c.muted_before;
    bg->playhome();
    EXPECT_EQ(bg->Music()->mute, c.after_playhome);
    // Neither starts playback of a stopped source.
    bg->Music()->stop();
    bg->play();
    bg->playhome();
    EXPECT_FALSE(bg->Music()->is_playing());
  }
}

TEST(Sound, TheFirstListenerControlStaysAndSetsTheListenerVolume) {
  auto w = engine::World::fresh_run();
  auto build = [](engine::World& world) {
    engine::Object& o = world.create("Listener");
    Sound& s = o.add<Sound>();
    s.sliderVolume = &world.create("Slider").add<engine::Slider>();
  };
  w->register_scene("Main", 1, build);
  ASSERT_TRUE(w->load_scene_now("Main"));
  Sound* first = Sound::instance.get().get();
  ASSERT_NE(first, nullptr);
  // The same scene again builds a second Sound, which must give way to the first.
  ASSERT_TRUE(w->load_scene_now("Main"));
  EXPECT_EQ(Sound::instance.get().get(), first);
  EXPECT_EQ(w->find_all<Sound>().size(), 1u);
  // The kept control's slider belonged to the first scene and is gone: on() does nothing.
  first->on();
  EXPECT_EQ(w->listener_volume(), 1.f);
  engine::Slider& slider = w->create("NewSlider").add<engine::Slider>();
  slider.set_value(0.3f);
  first->sliderVolume = &slider;
  first->on();
  EXPECT_FLOAT_EQ(w->listener_volume(), 0.3f);
}

}  // namespace
