/*
 * Builds a canvas of labels, buttons, a slider and a banner, and attaches two behaviours to it.
 * Clicks and slider moves reach DemoButtons through callbacks, which change the profile, time
 * scale or volume and then refresh the labels; DemoDirector works by game time alone. The
 * behaviours find their widgets by name below the canvas, so a name changed in the builder has to
 * change in them too. Stored clicks and volume replace the builder's starting values when the
 * scene starts.
 */
#include "app/demo_scene.h"

#include <cmath>
#include <string>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace app {

namespace {

// Names in the stored profile: after a rename, values saved under the old name are no longer
// found.
constexpr const char* kClicksKey = "demoClicks";
constexpr const char* kVolumeKey = "demoVolume";

// The path is relative to `from`. When nothing is found there, or it has no Text, the call does
// nothing.
void set_text(engine::Object& from, std::string_view path, std::string text) {
  if (engine::Object* o = from.find(path))
    if (auto* t = o->get<engine::Text>()) t->text = std::move(text);
}

// Rounded to the nearest percent: 0.756 reads "Volume: 76%".
std::string volume_label(float v) { return "Volume: " + std::to_string(std::lround(v * 100.f)) + "%"; }

// The canvas's buttons and slider, bound by handler name like the game's menus.
class DemoButtons : public engine::Behaviour<DemoButtons> {
 public:
  void on_start() override {
    auto& prefs = world().prefs();
    set_text(object(), "Clicks", clicks_label(prefs.get_int(kClicksKey)));
    // Without a stored volume the scene starts at full volume, and nothing is written to the
    // profile until the slider moves.
    const float volume = prefs.has(kVolumeKey) ? prefs.get_float(kVolumeKey, 1.f) : 1.f;
    if (engine::Object* o = object().find("Volume"))
      if (auto* s = o->get<engine::Slider>()) s->set_value_without_notify(volume);
    // The slider was set without notifying, so volume_changed does not run; the listener's volume
    // and the label are therefore set by hand.
    world().set_listener_volume(volume);
    set_text(object(), "VolumeLabel", volume_label(volume));
  }

  // The words are those bound in build_demo_scene; any other word is ignored.
  void press(const std::string& what) {
    if (what == "count") {
      auto& prefs = world().prefs();
      // The count is read from the profile at each press; no second copy is kept that could drift
      // from it.
      const int clicks = prefs.get_int(kClicksKey) + 1;
      prefs.set_int(kClicksKey, clicks);
      set_text(object(), "Clicks", clicks_label(clicks));
      if (engine::Object* b = object().find("CountButton"))
        if (auto* click = b->get<engine::AudioSource>()) click->play();
    } else if (what == "pause") {
      // `paused` is the state before the press. The label names what the next press will do, so
      // leaving a pause puts "Pause" back. Comparing with exactly 0.0 works because this branch
      // writes exactly 0.0.
      const bool paused = world().time_scale() == 0.0;
      world().set_time_scale(paused ? 1.0 : 0.0);
      set_text(object(), "PauseButton/Label", paused ? "Pause" : "Resume");
    } else if (what == "quit") {
      world().quit();
    }
  }

  void volume_changed(float v) {
    world().prefs().set_float(kVolumeKey, v);
    world().set_listener_volume(v);
    set_text(object(), "VolumeLabel", volume_label(v));
  }

 private:
  static std::string clicks_label(int n) { return "Clicks: " + std::to_string(n); }
};

// Switches the banner on once the scene has run for a while, and fills the progress
// bar meanwhile; both stand still while the game is paused.
class DemoDirector : public engine::Behaviour<DemoDirector> {
 public:
  void on_start() override {
    // World time need not be zero when the scene starts, so progress is measured from here, the
    // same moment the banner's wait begins.
    started_at_ = world().time();
    start_sequence(reveal_banner());
  }

  void on_frame() override {
    // With a delay of 1 s, 0.25 s after the start fills a quarter of the bar.
    if (engine::Object* o = object().find("Progress"))
      if (auto* image = o->get<engine::Image>())
        image->set_fill_amount(static_cast<float>((world().time() - started_at_) / kDemoBannerDelay));
  }

 private:
  engine::Sequence reveal_banner() {
    // The banner is looked up after the wait, so no pointer to it is held while the sequence
    // sleeps.
    co_await engine::wait(kDemoBannerDelay);
    // Its sound plays as it comes on.
    if (engine::Object* banner = object().find("Banner")) banner->set_active(true);
  }

  double started_at_ = 0;
};

void add_text(engine::World& world, engine::Object& parent, std::string name, std::string text) {
  world.create(std::move(name), &parent).add<engine::Text>().text = std::move(text);
}

void add_button(engine::World& world, engine::Object& parent, std::string name, DemoButtons& buttons,
                const std::string& what) {
  // The callback outlives this call, so it keeps its own copy of `what` and a Ref that it tests
  // before each use.
  engine::Object& o = world.create(std::move(name), &parent);
  o.add<engine::Button>().bind(
      "DemoButtons.press", what,
      [target = engine::Ref<DemoButtons>(buttons), what] {
        if (DemoButtons* b = target.get()) b->press(what);
      },
      "DemoButtons");
}

}  // namespace

void build_demo_scene(engine::World& world) {
  engine::Object& canvas = world.create("Canvas");
  auto& buttons = canvas.add<DemoButtons>();
  canvas.add<DemoDirector>();

  add_text(world, canvas, "Title", "Tank Game - engine demo");
  add_text(world, canvas, "Clicks", "Clicks: 0");
  add_button(world, canvas, "CountButton", buttons, "count");
  // The source sits on the button itself, where press("count") looks for it. With play_on_awake
  // off it stays silent until then.
  auto& click = canvas.find("CountButton")->add<engine::AudioSource>();
  click.clip = engine::make_clip("buttonclick", 0.2);
  click.play_on_awake = false;
  add_button(world, canvas, "PauseButton", buttons, "pause");
  add_text(world, *canvas.find("PauseButton"), "Label", "Pause");
  add_button(world, canvas, "QuitButton", buttons, "quit");

  engine::Object& volume = world.create("Volume", &canvas);
  volume.add<engine::Slider>().on_changed = [target = engine::Ref<DemoButtons>(buttons)](float v) {
    if (DemoButtons* b = target.get()) b->volume_changed(v);
  };
  add_text(world, canvas, "VolumeLabel", "");

  world.create("Progress", &canvas).add<engine::Image>().set_fill_amount(0.f);
  engine::Object& banner = world.create("Banner", &canvas);
  banner.add<engine::Text>().text = "Ready!";
  // Nothing calls play() for this clip: it starts when the banner is switched on, so play_on_awake
  // is left alone here.
  banner.add<engine::AudioSource>().clip = engine::make_clip("ready", 1.5);
  banner.set_active(false);
}

}  // namespace app
