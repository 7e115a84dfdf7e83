// Render, audio and animation models: the rules the game relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/world.h"

using namespace engine;

namespace {

// The tests here build a small scene in a World and then read the components' own state or the
// world's record of sounds; those about time first step it by whole frames of this length.
// Durations are thus checked as frame counts: a one-second clip still plays after 59 frames and is
// over after 60. Sums of 1/60 are not exact in binary, so times built up over many frames are
// compared with EXPECT_NEAR, while a time put back to the start is compared with zero exactly.
constexpr double kFrame = 1.0 / 60.0;

// Googletest makes a new fixture for each TEST_F, so no test sees another's world. Tests that loop
// over cases assign a new world themselves; that destroys the old one with its objects, so
// pointers and references into it must be fetched again.
struct Models : ::testing::Test {
  std::unique_ptr<World> world = World::fresh_run();
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(kFrame);
  }
  // A source on its own object, set up as authored (play_on_awake plays it when the
  // scene is set up).
  AudioSource& source(const std::string& name, double clip_seconds, bool loop = false, bool on_awake = true) {
    AudioSource* s = nullptr;
    // The fields are set inside build() because play_on_awake is acted on when the scene is set
    // up: a clip given afterwards would come too late to be played.
    world->build([&] {
      auto& o = world->create(name);
      s = &o.add<AudioSource>();
      s->clip = make_clip(name + "-clip", clip_seconds);
      s->loop = loop;
      s->play_on_awake = on_awake;
    });
    return *s;
  }
  // Counts recorded starts, not sources that are playing now. A source made by source("Warning",
  // ...) is counted under "Warning-clip".
  size_t plays_of(const std::string& clip) const {
    size_t n = 0;
    for (const auto& s : world->sounds()) n += s.clip == clip;
    return n;
  }
};

// ---------------------------------------------------------------------------
// Audio

TEST_F(Models, SourcePlaysForItsClipLengthTimesPitchAndLoopsWhenLooping) {
  // Each frame moves a source on by pitch times the frame time. At pitch 2 the clip uses 1/30 s a
  // frame and ends on the 30th frame; at pitch 0 it stands still and is never done.
  struct Case {
    float pitch;
    bool loop;
    int frames_playing;  // still playing after this many frames ...
    bool playing_after_one_more;
  };
  // One-second clip at 60 frames per second: the 60th frame ends it.
  const Case cases[] = {
      {1.f, false, 59, false}, {2.f, false, 29, false}, {1.f, true, 59, true}, {0.f, false, 600, true}};
  for (const Case& c : cases) {
    world = World::fresh_run();
    AudioSource& s = source("Music", 1.0, c.loop);
    // The source already plays, but no frame has been stepped yet, so the pitch holds for the
    // whole clip.
    s.pitch = c.pitch;
    SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " loop " << c.loop);
    ASSERT_TRUE(s.is_playing());
    frames(c.frames_playing);
    EXPECT_TRUE(s.is_playing());
    frames(1);
    EXPECT_EQ(s.is_playing(), c.playing_after_one_more);
    if (!c.playing_after_one_more) {
      // A clip that ran out leaves its source at the start, not at the clip's end.
      EXPECT_EQ(s.time(), 0.0);
    }
    if (c.loop) {
      EXPECT_LT(s.time(), 0.01);  // wrapped to the start
    }
  }
}

// Plays its object's source from its frame step, on the frame chosen.
struct PlayOnFrame : Behaviour<PlayOnFrame> {
  // Set this before the frame is stepped. It is compared for equality, so play() is called once
  // and later frames do not restart the sound. The object needs an AudioSource beside this
  // behaviour.
  uint64_t at_frame = 1;
  void on_frame() override {
    if (world().frame_count() == at_frame) object().get<AudioSource>()->play();
  }
};

TEST_F(Models, SoundStartedDuringAFrameLastsItsWholeClip) {
  AudioSource& s = source("Click", 1.0, false, false);
  s.object().add<PlayOnFrame>().at_frame = 5;
  frames(5);
  ASSERT_TRUE(s.is_playing());
  EXPECT_EQ(s.time(), 0.0);  // the frame it started in does not count
  // 59 whole frames after the starting one leave the clip at 59/60 s. If the starting frame
  // counted, the sound would end one frame short.
  frames(59);
  EXPECT_TRUE(s.is_playing());
  frames(1);
  EXPECT_FALSE(s.is_playing());
}

TEST_F(Models, SoundsKeepPlayingWhileTheGameIsPaused) {
  AudioSource& music = source("Music", 1.0);
  // Audio runs on unscaled time: 30 frames still bring the clip to 0.5 s.
  world->set_time_scale(0);
  frames(30);
  EXPECT_NEAR(music.time(), 0.5, 1e-6);
  frames(30);
  EXPECT_FALSE(music.is_playing());
}

TEST_F(Models, KeptMusicPlaysOnThroughASceneLoad) {
  // The function runs for each load of "Main", so the second load makes another looping "theme"
  // source.
  world->register_scene("Main", 1, [](World& w) {
    auto& music = w.create("BGMusic");
    auto& s = music.add<AudioSource>();
    s.clip = make_clip("theme", 100.0);
    s.loop = true;
  });
  world->load_scene_now("Main");
  // Only one source exists at this point, so find() cannot return the wrong one.
  AudioSource* music = world->find<AudioSource>();
  ASSERT_NE(music, nullptr);
  // Must come before the second load, which would otherwise remove the object and leave `music`
  // dangling.
  world->keep_alive(music->object());
  frames(60);
  world->load_scene("Main");  // brings a second music object, which the game removes
  frames(60);
  EXPECT_TRUE(music->is_playing());
  // 60 frames before the load and 60 after make 2.0 s: the load neither rewinds the sound nor
  // skips a frame of it.
  EXPECT_NEAR(music->time(), 2.0, 1e-6);
  EXPECT_EQ(plays_of("theme"), 2u);  // the first, and the new scene's copy
}

TEST_F(Models, OneShotSourceRemovesItsObjectWhenItsSoundsEnd) {
  AudioSource& s = source("FireSound", 0.5);
  s.remove_when_done = true;
  // The Ref turns false once the object is gone, which a plain pointer could not show. After the
  // removal `s` must not be touched.
  Ref<Object> obj(s.object());
  s.play_one_shot(make_clip("echo", 1.0));  // outlasts the clip
  // 45 frames are 0.75 s: the 0.5 s clip is over, but the echo runs to 1.0 s. A sounding one-shot
  // counts for is_playing() and holds off the removal.
  frames(45);
  ASSERT_TRUE(obj);
  EXPECT_TRUE(s.is_playing());
  frames(15);
  EXPECT_FALSE(obj);
  EXPECT_EQ(world->find_path("FireSound"), nullptr);
}

TEST_F(Models, StoppedOrSwitchedOffOneShotSourceKeepsItsObject) {
  AudioSource& a = source("A", 0.5);
  AudioSource& b = source("B", 0.5);
  a.remove_when_done = b.remove_when_done = true;
  // Both sounds are cut short here instead of running out, and only running out removes the
  // object. The 60 frames are twice the clip's length, enough for a wrong removal to show.
  a.stop();
  b.object().set_active(false);
  frames(60);
  EXPECT_NE(world->find_path("A"), nullptr);
  EXPECT_NE(world->find_path("B"), nullptr);
}

TEST_F(Models, SwitchingASourceOffStopsItAndOnAgainPlaysItFromTheStart) {
  AudioSource& s = source("Warning", 2.0, true);
  // Half a second into a two-second loop, so a time of zero further down can only mean a restart.
  frames(30);
  ASSERT_GT(s.time(), 0.4);

  s.set_enabled(false);
  EXPECT_FALSE(s.is_playing());
  EXPECT_FALSE(s.play());  // a disabled source does not play
  frames(10);
  s.set_enabled(true);
  EXPECT_TRUE(s.is_playing());
  EXPECT_EQ(s.time(), 0.0);

  s.object().set_active(false);
  EXPECT_FALSE(s.is_playing());
  s.object().set_active(true);
  EXPECT_TRUE(s.is_playing());
  // Three starts: at set-up, on enabling and on activating. The play() refused while disabled left
  // no record.
  EXPECT_EQ(plays_of("Warning-clip"), 3u);

  // Without play_on_awake, switching on again leaves it silent.
  s.play_on_awake = false;
  s.object().set_active(false);
  s.object().set_active(true);
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(plays_of("Warning-clip"), 3u);
}

TEST_F(Models, EveryStartedSoundIsRecordedOnce) {
  Object* tank = nullptr;
  AudioSource* engine_sound = nullptr;
  world->build([&] {
    tank = &world->create("Tank");
    // Made as a child of the tank so that the record has to give the full path, "Tank/Engine".
    auto& o = world->create("Engine", tank);
    engine_sound = &o.add<AudioSource>();
    engine_sound->clip = make_clip("idle", 0.25);
    engine_sound->loop = true;
    engine_sound->mute = true;  // muted sounds still count as played
  });
  auto& silent = tank->add<AudioSource>();  // no clip: play_on_awake plays nothing
  EXPECT_FALSE(silent.play());
  frames(60);  // the loop wraps four times without new records
  engine_sound->play_one_shot(make_clip("shot", 0.1), 0.5f);
  EXPECT_FALSE(engine_sound->play_one_shot(nullptr));

  // Only "idle" and "shot" were started. The source without a clip and the null one-shot were
  // refused and left no record.
  ASSERT_EQ(world->sounds().size(), 2u);
  EXPECT_EQ(world->sounds()[0].object, "Tank/Engine");
  EXPECT_EQ(world->sounds()[0].clip, "idle");
  EXPECT_EQ(world->sounds()[1].clip, "shot");
  EXPECT_NEAR(world->sounds()[1].at_seconds, 1.0, 1e-6);
}

TEST_F(Models, CopyOfAPlayingSourceStartsAsAuthored) {
  AudioSource& s = source("Horn", 1.0);
  frames(30);
  // Copied half-way through the sound: the copy takes the authored fields but not the playing
  // position.
  Object& copy = world->instantiate(s.object());
  auto* c = copy.get<AudioSource>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->time(), 0.0);
  EXPECT_TRUE(c->is_playing());  // its own play_on_awake
  // At 60 frames the original has reached its full second and ends, while the copy is only at 0.5
  // s.
  frames(30);
  EXPECT_FALSE(s.is_playing());
  EXPECT_TRUE(c->is_playing());
  EXPECT_EQ(world->sounds().back().object, "Horn(Clone)");
}

TEST_F(Models, PauseHoldsTheSoundAndANewClipSilencesTheOldOne) {
  AudioSource& s = source("Coin", 1.0);
  frames(30);
  s.pause();
  EXPECT_FALSE(s.is_playing());
  EXPECT_TRUE(s.is_paused());
  // Longer than the half second left in the clip, so a pause that let time run would end the sound
  // here.
  frames(60);
  s.unpause();
  frames(1);
  EXPECT_NEAR(s.time(), 31 * kFrame, 1e-6);

  // The source is given a frame to notice the change. The new clip does not start by itself: it
  // lasts 5 s and would still be playing.
  s.clip = make_clip("other", 5.0);
  frames(1);
  EXPECT_FALSE(s.is_playing());
}

TEST_F(Models, VolumeAndSpatialBlendStayInZeroToOne) {
  // NaN compares false with every number, so a plain min/max clamp can let it through. The setters
  // must turn it into 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, float> cases[] = {{-0.5f, 0.f}, {0.f, 0.f}, {0.25f, 0.25f},
                                           {1.f, 1.f},   {3.f, 1.f}, {nan, 0.f}};
  AudioSource& s = source("Music", 10.0);
  for (auto [in, out] : cases) {
    s.set_volume(in);
    s.set_spatial_blend(in);
    EXPECT_EQ(s.volume(), out) << in;
    EXPECT_EQ(s.spatial_blend(), out) << in;
  }
  s.set_volume(0.5f);
  world->set_listener_volume(0.5f);
  // The source's own volume times the listener's: 0.5 * 0.5 = 0.25. Mute then overrides the
  // product.
  EXPECT_FLOAT_EQ(s.effective_volume(), 0.25f);
  s.mute = true;
  EXPECT_EQ(s.effective_volume(), 0.f);
}

// ---------------------------------------------------------------------------
// Tweens and animations

TEST_F(Models, TweenRestartPauseAndComplete) {
  Tween* t = nullptr;
  int completions = 0;
  world->build([&] {
    t = &world->create("CoinImage").add<Tween>();
    // With auto_play off the ten frames below leave the tween at zero; it waits for restart() or
    // play().
    t->auto_play = false;
    t->duration = 1.0;
    t->on_complete = [&] { ++completions; };
  });
  frames(10);
  EXPECT_FALSE(t->is_playing());
  EXPECT_EQ(t->elapsed(), 0.0);

  t->restart();
  frames(30);
  EXPECT_NEAR(t->elapsed(), 0.5, 1e-6);
  t->pause();
  frames(30);
  EXPECT_NEAR(t->elapsed(), 0.5, 1e-6);
  // play() after a pause carries on from 0.5 s: 29 frames bring the total to 59/60 s, and the next
  // one completes it.
  t->play();
  frames(29);
  EXPECT_TRUE(t->is_playing());
  EXPECT_EQ(completions, 0);
  frames(1);
  EXPECT_FALSE(t->is_playing());
  EXPECT_TRUE(t->completed());
  // Compared exactly: on completion progress is 1 whatever the rounding of the summed frames.
  EXPECT_EQ(t->progress(), 1.f);
  EXPECT_EQ(completions, 1);

  t->play();  // a completed tween stays completed
  frames(60);
  EXPECT_EQ(completions, 1);
  // restart() also clears the completed state, so another full second runs on_complete a second
  // time.
  t->restart();
  EXPECT_EQ(t->elapsed(), 0.0);
  frames(60);
  EXPECT_EQ(completions, 2);
}

TEST_F(Models, TweenStandsStillAtTimeScaleZeroUnlessItIgnoresTimeScale) {
  for (bool ignore : {false, true}) {
    // Each setting gets its own world, which also puts the time scale back for the next pass.
    world = World::fresh_run();
    Tween* t = nullptr;
    world->build([&] {
      t = &world->create("Panel").add<Tween>();
      t->ignore_time_scale = ignore;
    });
    world->set_time_scale(0);
    frames(30);
    EXPECT_NEAR(t->elapsed(), ignore ? 0.5 : 0.0, 1e-6) << ignore;
  }
}

TEST_F(Models, LoopingTweenNeverCompletesAndInactiveTweenHolds) {
  Tween* t = nullptr;
  bool completed = false;
  world->build([&] {
    t = &world->create("Pickup").add<Tween>();
    t->loop = true;
    t->on_complete = [&] { completed = true; };
  });
  // 90 frames are 1.5 s: with the default duration of one second the tween wraps once and stands
  // at 0.5.
  frames(90);
  EXPECT_TRUE(t->is_playing());
  EXPECT_NEAR(t->elapsed(), 0.5, 1e-6);
  t->object().set_active(false);
  // If time ran on while inactive, these 30 frames would wrap the tween to 0 and the last check
  // would find 0.1 instead of 0.6.
  frames(30);
  t->object().set_active(true);  // no second auto-play: it carries on
  frames(6);
  EXPECT_NEAR(t->elapsed(), 0.6, 1e-6);
  EXPECT_FALSE(completed);
}

TEST_F(Models, TweenCompletionMayDestroyItsObject) {
  Tween* t = nullptr;
  world->build([&] {
    t = &world->create("Skull").add<Tween>();
    t->duration = 0.1;
    // Runs from within the tween's own step, so that step has to survive its object being
    // destroyed under it. The 0.1 s are over after about six of the ten frames below.
    t->on_complete = [&] { world->destroy(t->object()); };
  });
  frames(10);
  EXPECT_EQ(world->find_path("Skull"), nullptr);
  // Stepping on would bring out anything in the world that still refers to the destroyed tween.
  frames(2);
}

TEST_F(Models, AnimationPlaysNamedClipsOnGameTime) {
  Animation* a = nullptr;
  world->build([&] {
    a = &world->create("CamPivot").add<Animation>();
    a->play_automatically = false;
    // The clip added first is the default one, which play() without a name starts.
    a->add_clip("idle", 2.0, true);
    a->add_clip("shakeCam", 0.5);
  });
  EXPECT_FALSE(a->is_playing());
  EXPECT_FALSE(a->play("missing"));

  ASSERT_TRUE(a->play("shakeCam"));
  EXPECT_TRUE(a->is_playing("shakeCam"));
  EXPECT_FALSE(a->is_playing("idle"));
  // 20 of the clip's 30 frames. Without the restart on the next line it would end ten frames
  // later, not thirty.
  frames(20);
  a->play("shakeCam");  // restarts
  EXPECT_EQ(a->time(), 0.0);
  world->set_time_scale(0);
  // Unlike audio, animations follow game time: a whole second at scale zero does not use up the
  // half-second clip.
  frames(60);
  EXPECT_TRUE(a->is_playing("shakeCam"));
  world->set_time_scale(1);
  frames(29);
  EXPECT_TRUE(a->is_playing());
  frames(1);
  EXPECT_FALSE(a->is_playing());
  EXPECT_EQ(a->current_clip(), "");

  ASSERT_TRUE(a->play());  // the default clip: the first
  // Ten seconds, five rounds of the looping two-second clip.
  frames(600);
  EXPECT_TRUE(a->is_playing("idle"));
}

TEST_F(Models, AnimationPlaysAutomaticallyEachTimeItIsSwitchedOn) {
  Animation* a = nullptr;
  world->build([&] {
    a = &world->create("Wheel").add<Animation>();
    a->add_clip("spin", 1.0, true);
  });
  EXPECT_TRUE(a->is_playing("spin"));
  a->set_enabled(false);
  EXPECT_FALSE(a->is_playing());
  // A disabled animation refuses to play, even a clip that it has.
  EXPECT_FALSE(a->play("spin"));
  a->set_enabled(true);
  EXPECT_TRUE(a->is_playing("spin"));
}

// ---------------------------------------------------------------------------
// Render

TEST_F(Models, SharedMaterialChangeShowsOnTemplateAndCopy) {
  auto dying = make_material("dying");
  Object* enemy = nullptr;
  world->build([&] {
    enemy = &world->create("Enemy");
    for (const char* part : {"Hull", "Turret"})
      world->create(part, enemy).add<Renderer>().set_material(dying);
  });
  // Instantiating copies the pointer to the material, not the material, so the four renderers
  // share one asset.
  Object& copy = world->instantiate(*enemy);
  Renderer* copy_turret = copy.find("Turret")->get<Renderer>();
  ASSERT_NE(copy_turret, nullptr);

  copy_turret->material()->color = Color{1, 1, 1, 0.5f};
  copy_turret->material()->enable_keyword("_EMISSION");
  for (Object* o : {enemy->find("Hull"), enemy->find("Turret"), copy.find("Hull")}) {
    const auto m = o->get<Renderer>()->material();
    EXPECT_EQ(m, dying);
    EXPECT_EQ(m->color.a, 0.5f);
    EXPECT_TRUE(m->is_keyword_enabled("_EMISSION"));
  }

  // A renderer's own material keeps its changes to itself, also from later copies.
  copy_turret->own_material().main_texture_offset = {0, 3};
  EXPECT_EQ(dying->main_texture_offset, (Vec2{0, 0}));
  EXPECT_EQ(copy_turret->material()->color.a, 0.5f);  // copied as it was
  // The copy of a copy starts out sharing copy_turret's own material without owning it. Its first
  // own_material() call makes another one, so writing {0, 7} leaves {0, 3} where it was.
  Object& copy2 = world->instantiate(copy);
  Renderer* turret2 = copy2.find("Turret")->get<Renderer>();
  EXPECT_FALSE(turret2->owns_material());
  turret2->own_material().main_texture_offset = {0, 7};
  EXPECT_EQ(copy_turret->material()->main_texture_offset, (Vec2{0, 3}));
}

// A dying enemy's part takes the fading asset again every frame: each time an own copy of
// the asset as it is then, whether its last copy is written over or another one is made.
TEST_F(Models, AnOwnCopyOfASharedMaterialTakesItsLookAsItIsNow) {
  auto fading = make_material("fading");
  Renderer* part = nullptr;
  world->build([&] { part = &world->create("Part").add<Renderer>(); });
  for (const float alpha : {1.f, 0.6f, 0.2f}) {
    fading->color.a = alpha;
    // Fetched anew on each pass, since the call may replace the material that the last reference
    // pointed to.
    Material& own = part->own_copy_of(fading);
    own.main_texture_offset = {alpha, 0};
    EXPECT_TRUE(part->owns_material());
    EXPECT_NE(part->material(), fading);
    EXPECT_EQ(own.name, "fading (Instance)");
    EXPECT_EQ(own.color.a, alpha);
    EXPECT_EQ(fading->main_texture_offset, (Vec2{0, 0})) << "the scroll stays on the part";
  }
  // Someone holding the last copy keeps it as it was.
  const std::shared_ptr<Material> held = part->material();
  fading->color.a = 0.1f;
  // `held` shares the last copy, so this call has to make a new material instead of writing over
  // it: `held` stays at 0.2 and the part gets 0.1.
  part->own_copy_of(fading);
  EXPECT_EQ(held->color.a, 0.2f);
  EXPECT_EQ(part->material()->color.a, 0.1f);
}

TEST_F(Models, MainCameraIsTheFirstRunningTaggedCameraElseTheFirstRunning) {
  struct Case {
    const char* name;
    bool tagged_enabled, tagged_active, plain_enabled;
    const char* expect;  // object name, or nullptr
  };
  const Case cases[] = {
      {"tagged wins over earlier plain", true, true, true, "Tagged"},
      {"tagged camera disabled", false, true, true, "Plain"},
      {"tagged camera's object inactive", true, false, true, "Plain"},
      {"nothing running", false, true, false, nullptr},
  };
  for (const Case& c : cases) {
    world = World::fresh_run();
    world->build([&] {
      // Created first, so it would win by order alone; the first row shows that the tag goes
      // before order.
      world->create("Plain").add<Camera>().set_enabled(c.plain_enabled);
      auto& rig = world->create("Rig");
      // Placed under another object, so the search has to look below the top level.
      auto& tagged = world->create("Tagged", &rig);
      tagged.set_tag("MainCamera");
      tagged.add<Camera>().set_enabled(c.tagged_enabled);
      tagged.set_active(c.tagged_active);
      world->create("Later").add<Camera>();  // running, but after both
      if (!c.plain_enabled) world->find_path("Later")->get<Camera>()->set_enabled(false);
    });
    Camera* main = Camera::main(*world);
    if (c.expect) {
      // Checks for null before asking the name, so a missing camera fails the test instead of
      // crashing it.
      EXPECT_TRUE(main && main->object().name() == c.expect) << c.name;
    } else {
      EXPECT_EQ(main, nullptr) << c.name;
    }
  }
}

TEST_F(Models, CameraPutsAWorldPointOnTheScreenAsItSeesIt) {
  Camera* cam = nullptr;
  world->build([&] {
    auto& eye = world->create("Eye");
    eye.set_position({0, 2, 0});
    // With this turn the camera's right is -z, which is why the third point lies at z = -10.
    eye.set_euler({0, 90, 0});  // looking along +x
    cam = &eye.add<Camera>();
    cam->field_of_view = 90;
  });
  const Vec2 screen{1280, 720};
  // The field of view is vertical and y grows upwards. At 90 degrees the half-height, 360 pixels,
  // matches an offset equal to the distance (tan 45 = 1). 10 up at distance 10 gives y = 360 + 360
  // = 720; 10 to the right gives x = 640 + 360 = 1000.
  struct Case {
    Vec3 point;
    bool seen;
    Vec2 at;
  };
  const Case cases[] = {
      {{10, 2, 0}, true, {640, 360}},     // straight ahead: the middle
      {{10, 12, 0}, true, {640, 720}},    // at the top of a 90-degree view
      {{10, 2, -10}, true, {1000, 360}},  // to the right by the same angle, scaled by height
      {{-10, 2, 0}, false, {}},           // behind
  };
  for (const Case& c : cases) {
    const auto at = cam->world_to_screen(c.point, screen);
    // Must stop the test on a mismatch, since the result is dereferenced below.
    ASSERT_EQ(at.has_value(), c.seen);
    if (!c.seen) continue;
    EXPECT_NEAR(at->x, c.at.x, 1e-2f);
    EXPECT_NEAR(at->y, c.at.y, 1e-2f);
  }
}

TEST_F(Models, ParticleEffectStopsAfterItsDurationUnlessLooping) {
  ParticleSystem* burst = nullptr;
  ParticleSystem* smoke = nullptr;
  world->build([&] {
    burst = &world->create("Explosion").add<ParticleSystem>();
    burst->loop = false;
    burst->duration = 0.5;
    smoke = &world->create("Smoke").add<ParticleSystem>();
  });
  EXPECT_TRUE(burst->is_playing());
  world->set_time_scale(0);  // effects freeze with the game
  frames(60);
  world->set_time_scale(1);
  // 29 frames of game time since the start; the 30th completes the 0.5 s.
  frames(29);
  EXPECT_TRUE(burst->emitting());
  frames(1);
  EXPECT_FALSE(burst->is_playing());
  EXPECT_FALSE(burst->emitting());
  frames(600);
  EXPECT_TRUE(smoke->is_playing());
  // emitting() takes both a playing effect and this switch.
  smoke->emission_enabled = false;
  EXPECT_FALSE(smoke->emitting());
  smoke->stop();
  EXPECT_FALSE(smoke->is_playing());

  // A pooled effect plays again when its object comes back.
  burst->object().set_active(false);
  // Unlike a tween, which carries on, a particle effect starts again from zero when its object is
  // switched on.
  burst->object().set_active(true);
  EXPECT_TRUE(burst->is_playing());
  EXPECT_EQ(burst->time(), 0.0);
}

}  // namespace
