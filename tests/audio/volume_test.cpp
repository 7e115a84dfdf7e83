// The music and effects sliders: what they store, and what comes back when the menu
// starts again in the same run and in the next run of the application.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/BGMusicScript.h"
#include "audio/VolumeValueChange.h"
#include "audio/othersound.h"
#include "platform/audio.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

namespace {

namespace fs = std::filesystem;

// Slider positions as saved in the scene, before the controls start. The defaults of 0 differ from
// both starting levels, 0.5 and 1, so starting moves both sliders.
struct Authored {
  float music_slider = 0.f;
  float effects_slider = 0.f;
  bool music_object = true;
};

// Plain pointers into the world's objects: they are good only while that scene's menu exists, so a
// reload has to fill the struct again.
struct Menu {
  engine::Slider* music = nullptr;
  engine::Slider* effects = nullptr;
  VolumeValueChange* music_control = nullptr;
  othersound* effects_control = nullptr;
  engine::AudioSource* effects_source = nullptr;
};

// The settings panel of the menu, sliders bound to their handlers as authored.
Menu BuildMenu(engine::World& w, const Authored& a) {
  Menu m;
  if (a.music_object) {
    engine::Object& music = w.create("BGMusic");
    music.set_tag("music");
    music.add<BGMusicScript>();
    music.add<engine::AudioSource>().clip = engine::make_clip("theme", 120.0);
  }
  engine::Object& panel = w.create("Settings");
  engine::Object& music_slider = w.create("MusicSlider", &panel);
  m.music = &music_slider.add<engine::Slider>();
  // Placed without notifying, so the authored position is not taken for a move and stored.
  m.music->set_value_without_notify(a.music_slider);
  m.music_control = &music_slider.add<VolumeValueChange>();
  m.music_control->slide = m.music;
  // Holds a Ref and tests it, so a change arriving after the control is destroyed does nothing.
  m.music->on_changed = [c = engine::Ref<VolumeValueChange>(m.music_control)](float v) {
    if (c) c->SetVolume(v);
  };
  engine::Object& effects_slider = w.create("EffectsSlider", &panel);
  m.effects = &effects_slider.add<engine::Slider>();
  m.effects->set_value_without_notify(a.effects_slider);
  m.effects_control = &effects_slider.add<othersound>();
  m.effects_control->slide1 = m.effects;
  m.effects_source = &effects_slider.add<engine::AudioSource>();
  m.effects_source->play_on_awake = false;
  m.effects->on_changed = [c = engine::Ref<othersound>(m.effects_control)](float v) {
    if (c) c->SetVolume(v);
  };
  return m;
}

Menu StartMenu(engine::World& w, const Authored& a) {
  Menu m;
  // The step after the build gives the controls their first frame; the tests read levels only
  // after it.
  w.build([&] { m = BuildMenu(w, a); });
  w.step(0.02);
  return m;
}

// Dereferences without checks, so it needs a menu built with its music object.
float MusicVolume() { return BGMusicScript::Instance()->Music()->volume(); }

TEST(VolumeSliders, AFreshProfileStartsAtHalfMusicAndFullEffects) {
  auto w = engine::World::fresh_run();
  // Both static levels begin at 0.5; only the effects level goes on to 1 once the menu has
  // started.
  EXPECT_EQ(static_cast<float>(VolumeValueChange::slidval), 0.5f);
  EXPECT_EQ(static_cast<float>(othersound::slidval), 0.5f);
  const Menu m = StartMenu(*w, {0.f, 0.f});
  EXPECT_EQ(m.music->value(), 0.5f);
  EXPECT_EQ(m.effects->value(), 1.f);
  // Both sliders moved from their authored place, so both levels are stored.
  EXPECT_EQ(ProfileStore::GetFloat("check"), 0.5f);
  EXPECT_EQ(ProfileStore::GetInt("once"), 1);
  EXPECT_EQ(ProfileStore::GetFloat("sound"), 1.f);
  EXPECT_EQ(ProfileStore::GetInt("onces"), 1);
  EXPECT_EQ(MusicVolume(), 0.5f);
  EXPECT_EQ(static_cast<float>(VolumeValueChange::slidval), 0.5f);
  EXPECT_EQ(static_cast<float>(othersound::slidval), 1.f);
  EXPECT_EQ(m.effects_control->musicVolume, 1.f);
  EXPECT_EQ(m.effects_source->volume(), 1.f);
}

TEST(VolumeSliders, SlidersAuthoredAtTheStartLevelsStoreNothingButApplyThem) {
  auto w = engine::World::fresh_run();
  // Setting a slider to the value it already has notifies nobody, so nothing is stored, and the
  // volumes have to be applied without the change handler.
  const Menu m = StartMenu(*w, {0.5f, 1.f});
  EXPECT_EQ(m.music->value(), 0.5f);
  EXPECT_EQ(m.effects->value(), 1.f);
  EXPECT_TRUE(w->prefs().all().empty());
  EXPECT_EQ(MusicVolume(), 0.5f);
  EXPECT_EQ(static_cast<float>(othersound::slidval), 1.f);
  EXPECT_EQ(m.effects_source->volume(), 1.f);
}

TEST(VolumeSliders, MovesAreStoredAndComeBackWhenTheMenuLoadsAgain) {
  auto w = engine::World::fresh_run();
  Menu m;
  // Authored at 1 and 1, unlike the 0.8 and 0 stored below, so the values seen after the reload
  // can only come from the profile. The capture by reference makes m describe the newest menu.
  w->register_scene("Main", 1, [&](engine::World& world) { m = BuildMenu(world, {1.f, 1.f}); });
  ASSERT_TRUE(w->load_scene_now("Main"));
  w->step(0.02);
  ASSERT_TRUE(m.music->drag_to(0.8f));
  ASSERT_TRUE(m.effects->drag_to(0.f));
  w->step(0.02);
  EXPECT_EQ(ProfileStore::GetFloat("check"), 0.8f);
  EXPECT_EQ(ProfileStore::GetFloat("sound"), 0.f);
  EXPECT_EQ(MusicVolume(), 0.8f);
  EXPECT_EQ(static_cast<float>(othersound::slidval), 0.f);
  EXPECT_EQ(m.effects_source->volume(), 0.f);
  // Moving a slider to where it is calls nothing.
  w->prefs().remove("check");
  ASSERT_TRUE(m.music->drag_to(0.8f));
  w->step(0.02);
  EXPECT_EQ(ProfileStore::GetFloat("check", -1.f), -1.f);
  // Restores the level removed above, which the reload has to find.
  ProfileStore::SetFloat("check", 0.8f);

  ASSERT_TRUE(w->load_scene_now("Main"));
  w->step(0.02);
  EXPECT_EQ(m.music->value(), 0.8f);
  // A stored 0 counts as a level; treating it as unset would bring back the starting 1.
  EXPECT_EQ(m.effects->value(), 0.f);
  // The music object of the first load carries on, at the stored level.
  EXPECT_EQ(MusicVolume(), 0.8f);
  EXPECT_EQ(m.effects_source->volume(), 0.f);
  EXPECT_EQ(static_cast<float>(othersound::slidval), 0.f);
}

TEST(VolumeSliders, TheStoredLevelsComeBackInTheNextRun) {
  // The process id keeps test processes running side by side out of each other's profile.
  const fs::path dir = fs::temp_directory_path() / ("volume-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path profile = dir / "profile.db";
  {
    // The inner scope ends this world before the next one opens the same profile file.
    auto w = engine::World::fresh_run({profile});
    const Menu m = StartMenu(*w, {1.f, 0.f});
    // The detour through 0.2 makes the later drag to 1 a real move, so the profile ends at 1 and
    // 0, exactly where the next run's sliders are authored.
    ASSERT_TRUE(m.music->drag_to(0.2f));
    ASSERT_TRUE(m.effects->drag_to(0.f));
    ASSERT_TRUE(m.music->drag_to(1.f));
    w->step(0.02);
    ASSERT_EQ(ProfileStore::GetFloat("check"), 1.f);
    ASSERT_EQ(ProfileStore::GetFloat("sound"), 0.f);
  }
  // Sliders authored at the stored levels: neither moves, both levels apply, and the
  // music level is not thrown back to this run's starting 0.5.
  auto w = engine::World::fresh_run({profile});
  const Menu m = StartMenu(*w, {1.f, 0.f});
  EXPECT_EQ(m.music->value(), 1.f);
  EXPECT_EQ(ProfileStore::GetFloat("check"), 1.f);
  EXPECT_EQ(MusicVolume(), 1.f);
  EXPECT_EQ(static_cast<float>(VolumeValueChange::slidval), 1.f);
  EXPECT_EQ(m.effects->value(), 0.f);
  EXPECT_EQ(static_cast<float>(othersound::slidval), 0.f);
  EXPECT_EQ(m.effects_source->volume(), 0.f);
  // Ends the world, and its use of the profile, before the directory is deleted; the pointers in m
  // are dead from here on.
  w.reset();
  fs::remove_all(dir);
}

TEST(VolumeSliders, WithoutAMusicObjectTheMusicSliderStillStores) {
  auto w = engine::World::fresh_run();
  const Menu m = StartMenu(*w, {0.f, 1.f, false});
  // Both references stay empty, so the drag below must store its level without a source to apply
  // it to.
  EXPECT_FALSE(m.music_control->audioSrc);
  EXPECT_FALSE(m.music_control->musicAudioObj);
  ASSERT_TRUE(m.music->drag_to(0.7f));
  w->step(0.02);
  EXPECT_EQ(ProfileStore::GetFloat("check"), 0.7f);
  EXPECT_EQ(static_cast<float>(VolumeValueChange::slidval), 0.7f);
}

TEST(VolumeSliders, TheEffectsSourceFollowsTheLevelEveryFrame) {
  auto w = engine::World::fresh_run();
  const Menu m = StartMenu(*w, {0.5f, 1.f});
  // Source and field get different values, neither of them the starting 1, so reading 0.4 after
  // one step shows that the frame copied musicVolume over the 0.1.
  m.effects_source->set_volume(0.1f);
  m.effects_control->musicVolume = 0.4f;
  w->step(0.02);
  EXPECT_EQ(m.effects_source->volume(), 0.4f);
}

}  // namespace
