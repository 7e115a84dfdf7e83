#include "content/StartupScene.h"

#include <algorithm>

#include "achievements/AchievementsScript.h"
#include "ads/AdsInit.h"
#include "content/LayoutKit.h"
#include "platform/component.h"
#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

using engine::RectLayout;
using namespace look;

// The longest the start-up waits for the advertising SDK before the menu.
constexpr double kLongestStart = 7.0;

// A bar that fills while the game starts: full by the longest wait; the menu comes
// sooner when an advertisement is ready early.
class StartupProgress : public engine::Behaviour<StartupProgress> {
 public:
  engine::Ref<engine::Image> bar;
  void on_frame() override {
    elapsed_ += world().unscaled_delta_time();
    if (engine::Image* b = bar.get())
      b->set_fill_amount(static_cast<float>(std::min(1.0, elapsed_ / kLongestStart)));
  }

 private:
  double elapsed_ = 0;
};

// The title over a dark screen, a loading bar under it while the advertising SDK starts.
void BuildSplash(engine::World& world) {
  engine::Object& canvas = world.create("Canvas");
  Place(world, &canvas, RectLayout::fill(), Plate(kScreen, 0));
  AddText(world, canvas, "Title", At(kCentre, {0, 40}, {900, 90}), {"TANK BATTLE", kDisplay, kAmber});
  AddText(world, canvas, "Status", At(kCentre, {0, -40}, {600, 40}), {"Loading...", kHeading, kMuted, false});
  AddPlate(world, canvas, "BarBack", At(kCentre, {0, -90}, {480, 14}), kTrack, 7);
  engine::Object& bar =
      AddPlate(world, canvas, "Bar", RectLayout::at(kCentre, {-240, -90}, {480, 14}, {0, 0.5f}), kAmber, 7);
  auto* image = bar.get<engine::Image>();
  image->set_fill_amount(0);
  canvas.add<StartupProgress>().bar = engine::Ref<engine::Image>(*image);
}

}  // namespace

void BuildStartupScene(engine::World& world) {
  world.create("AdsInit").add<AdsInit>();
  // Survives the hand-over to the menu and serves every later mission of the run.
  world.create("AchievementsScript").add<AchievementsScript>();
  BuildSplash(world);
}

void RegisterStartupScene(engine::World& world) {
  world.register_scene(kStartupSceneName, kStartupSceneIndex, BuildStartupScene);
}
