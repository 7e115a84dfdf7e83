// The gun's dashboard on the mission HUD: the ammunition's name, the rounds or "R" while the
// gun reloads, the crosshair where the gun points, and the turret's angle on the hull.
#include <gtest/gtest.h>

#include "platform/widgets.h"

#include "mission/mission_fixture.h"
#include "platform/engine.h"
#include "tank/HVY_Ammunation.h"
#include "tank/HVY_TankGunController.h"
#include "tank/HVY_UIDashboard.h"

namespace {

class DashboardTest : public MissionSceneTest {};

TEST_F(DashboardTest, ShowsTheShellTheRoundsOrReloadingTheAimAndTheTurretAngle) {
  GameManager& gm = Load(4);
  const HVY_UIDashboard& dashboard = *world().find<HVY_UIDashboard>();
  HVY_TankGunController& gun = *gm.Hvy_Tank->get<HVY_TankGunController>();
  Frames(2);
  EXPECT_EQ(dashboard.ammunationName->text, "HE Shell");
  EXPECT_EQ(dashboard.ammunationCount->text, "R") << "the first shot waits for its reload";
  RunUntil(world().time() + gm.loadingTime + 3.5);
  ASSERT_FALSE(gun.reloading());
  EXPECT_EQ(dashboard.ammunationCount->text, "15");

  // The gun points ahead of the tank, as the view does: the crosshair is in the middle
  // of the screen from left to right, low in it where the gun meets the ground.
  // Laid out on the canvas, it is drawn where its layout puts it, on a wide window too.
  for (const engine::Vec2 canvas : {engine::Vec2{1280, 720}, engine::Vec2{1920, 720}}) {
    world().input().set_canvas(canvas);
    Frames(1);
    const auto placed = engine::layout_rect(*dashboard.crosshair, canvas);
    ASSERT_TRUE(placed);
    const engine::Vec2 cross = placed->center();
    EXPECT_NEAR(cross.x, canvas.x / 2, 40.f);
    EXPECT_GT(cross.y, 0.f);
    EXPECT_LT(cross.y, canvas.y);
  }

  gun.Fire();
  Frames(1);
  EXPECT_EQ(dashboard.ammunationCount->text, "R");

  // The name is the selected type's, as the table names it.
  HVY_Ammunation::Instance().ammunations.resize(2);
  HVY_Ammunation::Instance().ammunations[1].name = "AP Shell";
  gun.ChangeAmmunation(1);
  Frames(1);
  EXPECT_EQ(dashboard.ammunationName->text, "AP Shell");
  gun.ChangeAmmunation(0);

  // Turned 30 degrees right on the hull, the indicator turns clockwise by as much.
  gun.mainGun->set_local_euler({0.f, 30.f, 0.f});
  Frames(2);
  EXPECT_NEAR(gun.rotationOfTheGun, 30.f, 1.f);
  EXPECT_NEAR(dashboard.turretIndicator->local_euler().z, 360.f - gun.rotationOfTheGun, 1e-3f);
}

}  // namespace
