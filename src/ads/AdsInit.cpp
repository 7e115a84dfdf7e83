#include "ads/AdsInit.h"

#include <string>

#include "ads/AdPlacements.h"
#include "ads/DeploymentConfig.h"
#include "platform/world.h"

void AdsInit::on_start() {
  const DeploymentConfig& config = DeploymentConfig::Get();
  world().ads().initialize(config.ads_app_key);
  world().set_time_scale(1);
  start_sequence(waitt());
}

// Three chances for an advertisement before the menu: at 3, 5 and 7 seconds. Asking
// for the menu ends the wait; the load itself happens when the frame ends.
engine::Sequence AdsInit::waitt() {
  const std::string sdk = DeploymentConfig::Get().ads_sdk;
  engine::World& w = world();

  co_await engine::wait(3);
  w.log().write(sdk + ": start-up step 1");
  if (AdPlacements::Startup(w)) {
    w.load_scene(kMenuSceneIndex);
    co_return;
  }

  co_await engine::wait(2);
  const bool shown = AdPlacements::Startup(w);
  if (shown) w.load_scene(kMenuSceneIndex);
  w.log().write(sdk + ": start-up step 2");
  if (shown) co_return;

  co_await engine::wait(2);
  AdPlacements::Startup(w);
  w.load_scene(kMenuSceneIndex);
  w.log().write(sdk + ": start-up step 3");
}
