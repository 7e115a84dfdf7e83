// The touch controls and the camera rig: joystick and aiming area to the commands the
// tank and the gun read, the dashboard buttons, the two views, the gestures and the
// mission-2 guided steps they advance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/ControlsAuthoring.h"
#include "content/MissionScene.h"
#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"
#include "tank/CameraGestures.h"
#include "tank/DI_Controller.h"
#include "tank/HVY_Ammunation.h"
#include "tank/HVY_MainCamera.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_TankGunController.h"
#include "tank/HVY_UIDashboardButton.h"
#include "tank/HVY_UIDragController.h"
#include "tank/HVY_UIJoystickController.h"
#include "tank/HVY_UIMobileButtons.h"
#include "tank/resetMainGun.h"

namespace {

using engine::Object;
using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;

constexpr double kFrame = 1.0 / 60.0;
// Opposite corners in canvas units. The left area surrounds the joystick's rest point; the right
// one is the right half of a 1280 by 720 canvas.
constexpr TouchArea kLeft{{0.f, 0.f}, {400.f, 400.f}};
constexpr TouchArea kRight{{640.f, 0.f}, {1280.f, 720.f}};

// A HUD with a joystick (rest at 200, 200) and an aiming area, and one tank.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = engine::World::fresh_run();
    // Set before the HUD is built, since touch controls that come up under another controller type
    // are hidden.
    HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Mobile;
    HVY_Settings::Instance().mobileControllerType = HVY_Settings::MobileControllerType::Buttons;
    world_->build([&] {
      Object& canvas = world_->create("Canvas");
      touch_ = &canvas.add<HVY_UIMobileButtons>();
      Object& controls = world_->create("Controls", &canvas);
      // The joystick and the aiming area both hang below this object, so switching it off hides
      // them together.
      touch_->mobileControllers = engine::Ref<Object>(controls);
      Object& base = world_->create("Joystick", &controls);
      base.set_position({200.f, 200.f, 0.f});
      Object& knob = world_->create("Knob", &base);
      stick_ = &knob.add<HVY_UIJoystickController>();
      stick_->touchArea = kLeft;
      touch_->controllingJoystick = engine::Ref<HVY_UIJoystickController>(stick_);
      Object& area = world_->create("Aim", &controls);
      aim_ = &area.add<HVY_UIDragController>();
      aim_->touchArea = kRight;
      touch_->aimingDrag = engine::Ref<HVY_UIDragController>(aim_);
      tank_object_ = &world_->create("Tank");
      tank_ = &tank_object_->add<HVY_TankController>();
      gun_ = &tank_object_->add<HVY_TankGunController>();
    });
    // One frame runs before each test, so that the tank has announced itself and the controls have
    // updated once.
    Step();
  }

  void Step(double seconds = kFrame) { world_->step(seconds); }
  // Hands over the full set of fingers for the next frame and runs that frame. A finger still down
  // has to be listed again, even if only the other one moved.
  void Touches(std::vector<Touch> touches) {
    world_->input().set_touches(std::move(touches));
    Step();
  }
  Vec2 Knob() const {
    const engine::Vec3 p = stick_->object().position();
    return {p.x, p.y};
  }

  // The world owns everything the raw pointers below refer to; they are valid only while it, and
  // the object in question, exists.
  std::unique_ptr<engine::World> world_;
  HVY_UIMobileButtons* touch_ = nullptr;
  HVY_UIJoystickController* stick_ = nullptr;
  HVY_UIDragController* aim_ = nullptr;
  Object* tank_object_ = nullptr;
  HVY_TankController* tank_ = nullptr;
  HVY_TankGunController* gun_ = nullptr;
};

TEST_F(ControlsTest, TankSpawningIsAnnouncedToTheTouchControlsOnce) {
  ASSERT_EQ(touch_->tankControllers.size(), 1u);
  EXPECT_EQ(touch_->tankControllers[0].get(), tank_);
  // Switching the tank off and on must not enter it a second time in the list.
  tank_->set_enabled(false);
  tank_->set_enabled(true);
  EXPECT_EQ(touch_->tankControllers.size(), 1u);
}

// The knob offset is measured from the rest point, and the two commands are that offset divided by
// the range of 100.
struct StickCase {
  const char* name;
  AxisOption axes;
  Vec2 pointer;
  Vec2 knob_offset;
  float vertical;
  float horizontal;
};

// Calls the pointer handlers directly with no frame in between, so the values are exact and
// nothing fades. For example, 169.3 and 250.9 are -30.7 and 50.9 from rest, cut to -30 and 50,
// giving -0.3 and 0.5.
TEST_F(ControlsTest, JoystickDragClampsTheKnobAndScalesTheOffset) {
  const StickCase cases[] = {
      {"150 up stops at the range", AxisOption::Both, {200.f, 350.f}, {0.f, 100.f}, 1.f, 0.f},
      {"fractions round toward zero", AxisOption::Both, {169.3f, 250.9f}, {-30.f, 50.f}, 0.5f, -0.3f},
      {"far down-left clamps both", AxisOption::Both, {-500.f, -500.f}, {-100.f, -100.f}, -1.f, -1.f},
      {"vertical only ignores sideways", AxisOption::OnlyVertical, {260.f, 240.f}, {0.f, 40.f}, 0.4f, 0.f},
      {"horizontal only ignores up", AxisOption::OnlyHorizontal, {260.f, 240.f}, {60.f, 0.f}, 0.f, 0.6f},
  };
  for (const StickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one joystick, so each starts from a zero command.
    stick_->verticalInput = stick_->horizontal = 0;
    stick_->axesToUse = c.axes;
    stick_->OnPointerDown();
    stick_->OnDrag(c.pointer);
    EXPECT_TRUE(stick_->pressing);
    EXPECT_FLOAT_EQ(Knob().x - 200.f, c.knob_offset.x);
    EXPECT_FLOAT_EQ(Knob().y - 200.f, c.knob_offset.y);
    EXPECT_FLOAT_EQ(stick_->verticalInput, c.vertical);
    EXPECT_FLOAT_EQ(stick_->horizontal, c.horizontal);
    stick_->OnPointerUp();
    EXPECT_FALSE(stick_->pressing);
    // The knob and both commands return to rest in the release itself, without waiting for a
    // frame.
    EXPECT_EQ(Knob(), (Vec2{200.f, 200.f}));
    EXPECT_EQ(stick_->verticalInput, 0.f);
    EXPECT_EQ(stick_->horizontal, 0.f);
  }
  EXPECT_TRUE(world_->log().contains("joystick offset"));
}

TEST_F(ControlsTest, JoystickFingerDrivesTheTankAndLettingGoStopsItAtOnce) {
  Touches({{1, {200.f, 200.f}, {}, TouchPhase::began}});
  EXPECT_TRUE(stick_->pressing);
  Touches({{1, {200.f, 350.f}, {0.f, 150.f}, TouchPhase::moved}});
  EXPECT_FLOAT_EQ(stick_->verticalInput, 1.f);
  Step(0.05);  // a physics step hands the command over
  EXPECT_FLOAT_EQ(tank_->gasInput, 1.f);
  EXPECT_FLOAT_EQ(tank_->brakeInput, 0.f);

  // 50 right and 50 down of the rest point: steering 0.5 and a vertical command of -0.5.
  Touches({{1, {250.f, 150.f}, {50.f, -200.f}, TouchPhase::moved}});
  Step(0.05);
  // Pulling back gives negative gas and at the same time a brake of equal size.
  EXPECT_FLOAT_EQ(tank_->gasInput, -0.5f);
  EXPECT_FLOAT_EQ(tank_->brakeInput, 0.5f);
  EXPECT_FLOAT_EQ(tank_->steerInput, 0.5f);

  Touches({{1, {250.f, 150.f}, {}, TouchPhase::ended}});
  EXPECT_FALSE(stick_->pressing);
  EXPECT_EQ(stick_->verticalInput, 0.f);
  EXPECT_EQ(Knob(), (Vec2{200.f, 200.f}));
  // The joystick is already at zero, but the tank keeps its last command until the next physics
  // step reads it.
  Step(0.05);
  EXPECT_EQ(tank_->gasInput, 0.f);
  EXPECT_EQ(tank_->brakeInput, 0.f);
}

TEST_F(ControlsTest, FingersOutsideTheJoystickOrWithoutControlLeaveTheTankAlone) {
  Touches({{1, {600.f, 600.f}, {}, TouchPhase::began}});
  // The finger slides onto the joystick, but its press began elsewhere, and only where it began
  // decides who gets it.
  Touches({{1, {200.f, 350.f}, {}, TouchPhase::moved}});
  EXPECT_FALSE(stick_->pressing);
  EXPECT_EQ(stick_->verticalInput, 0.f);

  tank_->canControl = false;
  stick_->verticalInput = 1.f;
  // Marked as pressed so that the command does not fade; the zero gas below is then due to
  // canControl alone.
  stick_->pressing = true;
  Step(0.05);
  EXPECT_EQ(tank_->gasInput, 0.f);
}

TEST_F(ControlsTest, AReleasedJoystickValueFadesByGravity) {
  stick_->verticalInput = 1.f;
  stick_->horizontal = -1.f;
  Step(0.05);  // gravity 10: half of it goes in 0.05 s
  EXPECT_NEAR(stick_->verticalInput, 0.5f, 1e-4f);
  EXPECT_NEAR(stick_->horizontal, -0.5f, 1e-4f);
  // The second half brings the value to exactly zero; fading stops there instead of swinging to
  // the other sign.
  Step(0.05);
  EXPECT_EQ(stick_->verticalInput, 0.f);
}

TEST_F(ControlsTest, AccelerometerModeSteersByTiltAndDrivesOnlyForwardAndBack) {
  HVY_Settings::Instance().mobileControllerType = HVY_Settings::MobileControllerType::Accelerometer;
  world_->input().set_acceleration({0.5f, 0.f, 0.f});
  // The joystick takes over the new mode in its frame update, so a frame must pass before the axes
  // are checked.
  Step();
  EXPECT_EQ(stick_->axesToUse, AxisOption::OnlyVertical);
  stick_->OnPointerDown();
  // 100 right and 60 up of rest. The sideways part is ignored in this mode, and the 60 becomes
  // 0.6.
  stick_->OnDrag({300.f, 260.f});
  const MobileInput v = touch_->GetValues();
  // Horizontal comes from the tilt, not from the stick: a tilt of 0.5 already gives the full 1.
  EXPECT_FLOAT_EQ(v.controllingHorizontal, 1.f);
  EXPECT_FLOAT_EQ(v.controllingVertical, 0.6f);
  EXPECT_EQ(stick_->horizontal, 0.f);

  HVY_Settings::Instance().mobileControllerType = HVY_Settings::MobileControllerType::Buttons;
  Step();
  EXPECT_EQ(stick_->axesToUse, AxisOption::Both);
}

TEST_F(ControlsTest, ASwipeAddsToTheTurretCommandAndFadesWhenReleased) {
  // Unlike the joystick's OnDrag, which takes a position, this one takes a movement: 100 units
  // sideways add 0.18, and the 40 upward add nothing.
  aim_->OnDrag({100.f, 40.f});
  EXPECT_NEAR(aim_->horizontal, 0.18f, 1e-6f);
  EXPECT_EQ(aim_->verticalInput, 0.f);
  Step(0.018);  // not pressing: gravity 10 takes 0.18 in 0.018 s
  EXPECT_NEAR(aim_->horizontal, 0.f, 1e-6f);

  aim_->horizontal = 3.f;
  // Pressed, so the fade is off and the result shows the clamp to 1 alone.
  aim_->pressing = true;
  Step();
  EXPECT_EQ(aim_->horizontal, 1.f);  // clamped, held while pressed
}

TEST_F(ControlsTest, TheAimIsHeldExactlyWhileTheFingerIsDown) {
  Touches({{7, {900.f, 300.f}, {}, TouchPhase::began}});
  EXPECT_TRUE(HVY_UIDragController::aimpressed.get());
  Touches({{7, {1000.f, 300.f}, {100.f, 0.f}, TouchPhase::moved}});
  EXPECT_NEAR(aim_->horizontal, 0.18f, 1e-6f);
  EXPECT_TRUE(HVY_UIDragController::aimpressed.get());
  // Released, the 0.18 would be gone after 0.018 s; half a second makes sure that the press really
  // holds it.
  Step(0.5);  // held still: the command stays
  EXPECT_NEAR(touch_->GetValues().aimingHorizontal, 0.18f, 1e-6f);

  Touches({{7, {1000.f, 300.f}, {}, TouchPhase::ended}});
  EXPECT_FALSE(HVY_UIDragController::aimpressed.get());
  EXPECT_FALSE(aim_->pressing);
  // At gravity 10 one frame takes away about 0.167, less than the 0.18 left, so one more frame is
  // run before zero is expected.
  Step();
  EXPECT_EQ(aim_->horizontal, 0.f);
}

// Presses a widget took, a press and a drag between two frames, and a window wider than
// the reference canvas.
TEST_F(ControlsTest, TheAimTakesOnlyItsOwnPressesFromWhereTheyWentDownToTheRightEdge) {
  // A finger on a button in the aiming area (the fire button) is the button's.
  world_->input().set_touches({{3, {1100.f, 150.f}, {}, TouchPhase::began}}, {{3, {{1100.f, 150.f}, true}}});
  // The second argument tells for finger 3 where it went down and that a widget took the press,
  // which keeps the aiming area from claiming it.
  Step();
  EXPECT_FALSE(HVY_UIDragController::aimpressed.get());
  Touches({{3, {1100.f, 150.f}, {}, TouchPhase::ended}});
  // The same for the mouse, where the flag is passed with the press itself.
  world_->input().pointer_down({1100.f, 150.f}, 0, /*on_widget=*/true);
  Step();
  EXPECT_FALSE(HVY_UIDragController::aimpressed.get());
  world_->input().pointer_up({1100.f, 150.f});
  Step();

  // Down in the area and dragged before the next frame: the press is where it went down
  // (inside the area) and the drag turns the turret.
  world_->input().pointer_down({700.f, 300.f});
  world_->input().pointer_move({600.f, 300.f});
  Step();
  EXPECT_TRUE(HVY_UIDragController::aimpressed.get());
  // From 700 to 600 is -100 units, hence -0.18, though the pointer has left the area by the time
  // the frame runs.
  EXPECT_NEAR(aim_->horizontal, -0.18f, 1e-6f);
  world_->input().pointer_up({600.f, 300.f});
  Step();

  // Laid out as the right half, the area reaches the right edge of a wide window.
  aim_->object().add<engine::Layout>().rect = engine::RectLayout{{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}};
  // On a canvas 1920 wide the right half runs from 960 to 1920. A press at 1850 is now inside
  // although touchArea ends at 1280, and one at 800 is outside although touchArea begins at 640.
  world_->input().set_canvas({1920.f, 720.f});
  Touches({{4, {1850.f, 300.f}, {}, TouchPhase::began}});
  EXPECT_TRUE(HVY_UIDragController::aimpressed.get());
  Touches({{4, {1850.f, 300.f}, {}, TouchPhase::ended}});
  Touches({{5, {800.f, 300.f}, {}, TouchPhase::began}});  // left of the wide canvas's middle
  EXPECT_FALSE(HVY_UIDragController::aimpressed.get());
}

TEST_F(ControlsTest, DrivingAndAimingWithTwoFingersAtOnce) {
  // Finger 1 goes down in the left area and finger 2 in the right; from then on each control
  // follows its own finger by id.
  Touches({{1, {200.f, 200.f}, {}, TouchPhase::began}, {2, {900.f, 300.f}, {}, TouchPhase::began}});
  Touches({{1, {200.f, 300.f}, {}, TouchPhase::moved}, {2, {950.f, 300.f}, {}, TouchPhase::moved}});
  const MobileInput v = touch_->GetValues();
  EXPECT_FLOAT_EQ(v.controllingVertical, 1.f);
  // 50 units at 0.0018 a unit is 0.09.
  EXPECT_NEAR(v.aimingHorizontal, 0.09f, 1e-6f);
  // The aiming finger lifts; the drive finger keeps driving.
  Touches({{1, {200.f, 300.f}, {}, TouchPhase::stationary}, {2, {950.f, 300.f}, {}, TouchPhase::ended}});
  EXPECT_TRUE(stick_->pressing);
  EXPECT_FALSE(HVY_UIDragController::aimpressed.get());
}

TEST_F(ControlsTest, HidingTheControlsLetsGoOfThem) {
  Touches({{1, {200.f, 200.f}, {}, TouchPhase::began}, {2, {900.f, 300.f}, {}, TouchPhase::began}});
  Touches({{1, {200.f, 300.f}, {}, TouchPhase::moved}, {2, {950.f, 300.f}, {}, TouchPhase::moved}});
  ASSERT_TRUE(HVY_UIDragController::aimpressed.get());
  // No finger has ended here: going inactive must itself release both controls, and the aim flag
  // drops at once, before any frame.
  touch_->mobileControllers->set_active(false);  // as pause and victory do
  EXPECT_FALSE(HVY_UIDragController::aimpressed.get());
  Step(0.05);
  EXPECT_EQ(tank_->gasInput, 0.f);
  // Shown again under a finger that never lifted: it is not picked up halfway.
  touch_->mobileControllers->set_active(true);
  // The finger is still reported as moved and never as began, so the joystick has no press to
  // follow.
  Touches({{1, {200.f, 350.f}, {}, TouchPhase::moved}});
  EXPECT_FALSE(stick_->pressing);
  EXPECT_EQ(stick_->verticalInput, 0.f);
}

TEST_F(ControlsTest, TheMouseStandsInForAFinger) {
  world_->input().pointer_down({900.f, 300.f});
  Step();
  EXPECT_TRUE(aim_->pressing);
  // The pointer covers the same 100 units as the finger in the tests above and gives the same
  // 0.18.
  world_->input().pointer_move({1000.f, 300.f});
  Step();
  EXPECT_NEAR(aim_->horizontal, 0.18f, 1e-6f);
  world_->input().pointer_up({1000.f, 300.f});
  Step();
  EXPECT_FALSE(aim_->pressing);
}

TEST_F(ControlsTest, AClosedShuttleFreezesTheTurretCommand) {
  aim_->pressing = true;
  aim_->horizontal = 0.3f;
  // This read matters beyond its check: it leaves 0.3 as the last horizontal command, the one kept
  // once the shuttle is closed.
  EXPECT_FLOAT_EQ(touch_->GetValues().aimingHorizontal, 0.3f);
  rotateMainGun::shuttleclose = true;
  aim_->horizontal = -0.7f;
  aim_->verticalInput = 0.2f;
  const MobileInput v = touch_->GetValues();
  // The new -0.7 is held back and the earlier 0.3 is repeated; the vertical command still passes
  // through.
  EXPECT_FLOAT_EQ(v.aimingHorizontal, 0.3f);
  EXPECT_FLOAT_EQ(v.aimingVertical, 0.2f);
}

TEST_F(ControlsTest, OtherControllerTypesHideTheTouchControls) {
  HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Keyboard;
  // The fixture's own controls came up in Mobile mode, so a second canvas is built to start under
  // the keyboard setting.
  Object& extra = world_->create("Canvas2");
  world_->build([&] {
    Object& controls = world_->create("Controls2", &extra);
    extra.add<HVY_UIMobileButtons>().mobileControllers = engine::Ref<Object>(controls);
  });
  Step();
  // Asks for the object's own flag, so the controls themselves were switched off and not merely a
  // parent.
  EXPECT_FALSE(extra.find("Controls2")->active_self());
}

// Dashboard buttons, on a tank whose gun is loaded and whose engine is off.
struct DashCase {
  const char* name;
  HVY_UIDashboardButton::ButtonType type;
  // These two are set on the tank before the click; the fields after them are what the click
  // should leave behind.
  bool can_control;
  bool external;
  bool fired;
  bool headlights;
  bool engine_starting;
  int ammunation;
};

TEST_F(ControlsTest, DashboardButtonsActOnControlledTanks) {
  using Type = HVY_UIDashboardButton::ButtonType;
  // Changing the shell needs a second entry to move to; with two, the selection goes from 0 to 1.
  HVY_Ammunation::Instance().ammunations.resize(2);
  // In these cases firing needs control and no outside driver, the engine and the ammunition need
  // control, and the headlights switch even without it.
  const DashCase cases[] = {
      {"fire", Type::Fire, true, false, true, false, false, 0},
      {"fire without control", Type::Fire, false, false, false, false, false, 0},
      {"fire on an outside-driven tank", Type::Fire, true, true, false, false, false, 0},
      {"engine start", Type::Start, true, false, false, false, true, 0},
      {"engine without control", Type::Start, false, false, false, false, false, 0},
      {"headlights", Type::Headlights, true, false, false, true, false, 0},
      {"headlights without control", Type::Headlights, false, true, false, true, false, 0},
      {"ammunition", Type::ChangeAmmunation, true, false, false, false, false, 1},
      {"ammunition without control", Type::ChangeAmmunation, false, false, false, false, false, 0},
  };
  Object& widget = world_->create("Button");
  auto& button = widget.add<HVY_UIDashboardButton>();
  for (const DashCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one tank, so an engine start still under way and the switches set by the
    // last click are cleared first.
    tank_->stop_all_sequences();
    tank_->engineRunning = tank_->engineStarting = tank_->headLightsOn = false;
    tank_->canControl = c.can_control;
    tank_->externalController = c.external;
    // A loading time of 100 stands for a loaded gun. A shot sets it back to 0, which is how firing
    // is recognised below.
    gun_->loadingTime = 100;
    gun_->selectedAmmunation = 0;
    button._buttonType = c.type;
    button.OnClicked();
    // The button collects the tanks when it is clicked, so its list is checked only afterwards.
    ASSERT_EQ(button.tankControllers.size(), 1u);
    EXPECT_EQ(gun_->loadingTime == 0.f, c.fired);
    EXPECT_EQ(tank_->headLightsOn, c.headlights);
    EXPECT_EQ(tank_->engineStarting, c.engine_starting);
    EXPECT_EQ(gun_->selectedAmmunation, c.ammunation);
  }

  // The engine button kills a running engine.
  tank_->canControl = true;
  tank_->externalController = false;
  tank_->engineRunning = true;
  button._buttonType = Type::Start;
  button.OnClicked();
  EXPECT_FALSE(tank_->engineRunning);

  // With no tank left the buttons find nothing to act on.
  world_->destroy(*tank_object_);
  button._buttonType = Type::Fire;
  button.OnClicked();
  EXPECT_TRUE(button.tankControllers.empty());
}

// The view changes by half of the change in finger distance, against the pinch: closing by 20 adds
// 10, and spreading by 100 takes 50 away before the limits apply.
struct PinchCase {
  const char* name;
  bool orthographic;
  float before;    // field of view or size
  float from, to;  // finger distance
  float after;
};

TEST_F(ControlsTest, PinchZoomChangesTheViewWithinItsLimits) {
  const PinchCase cases[] = {
      {"closing 300 to 280 widens by 10", false, 20.f, 300.f, 280.f, 30.f},
      {"widening stops at 34.2", false, 30.f, 300.f, 280.f, 34.2f},
      {"spreading narrows", false, 30.f, 280.f, 300.f, 20.f},
      {"narrowing stops at 15", false, 20.f, 200.f, 300.f, 15.f},
      {"orthographic grows", true, 5.f, 300.f, 280.f, 15.f},
      {"orthographic never below 0.1", true, 5.f, 100.f, 300.f, 0.1f},
  };
  Object& holder = world_->create("ZoomCamera");
  auto& camera = holder.add<engine::Camera>();
  holder.add<PinchZoom>();
  for (const PinchCase& c : cases) {
    SCOPED_TRACE(c.name);
    camera.orthographic = c.orthographic;
    // Both values are set, since the case decides which one the pinch changes and which one is
    // read back.
    camera.field_of_view = camera.orthographic_size = c.before;
    // Both fingers move apart or together symmetrically about x = 640.
    const float half_move = (c.to - c.from) / 2.f;
    // The fingers are given at their new places with the movement that led there. For 300 to 280
    // they stand at 500 and 780 after moving 10 inwards, so they came from 490 and 790, which are
    // 300 apart.
    Touches({{1, {640.f - c.to / 2.f, 100.f}, {-half_move, 0.f}, TouchPhase::moved},
             {2, {640.f + c.to / 2.f, 100.f}, {half_move, 0.f}, TouchPhase::moved}});
    EXPECT_NEAR(c.orthographic ? camera.orthographic_size : camera.field_of_view, c.after, 1e-4f);
    // Lifts both fingers, so the next case starts without a pinch under way.
    Touches({});
  }
  // One finger is no pinch.
  camera.orthographic = false;
  camera.field_of_view = 20.f;
  Touches({{1, {100.f, 100.f}, {50.f, 0.f}, TouchPhase::moved}});
  EXPECT_EQ(camera.field_of_view, 20.f);
}

TEST_F(ControlsTest, ShowcaseCameraCirclesItsTargetAndFollowsTheMouse) {
  Object& target = world_->create("Showroom");
  Object* cam_object = nullptr;
  drag* orbit = nullptr;
  world_->build([&] {
    cam_object = &world_->create("ShowcaseCamera");
    cam_object->set_position({0.f, 0.f, -10.f});
    orbit = &cam_object->add<drag>();
    orbit->target = engine::Ref<Object>(target);
    // With speedMod at 0 the turn measured below comes from the mouse alone.
    orbit->speedMod = 0;
  });
  Step();
  EXPECT_NEAR(engine::distance(cam_object->position(), {}), 10.f, 1e-4f);
  // A quarter-screen swipe with button 0 held turns by a quarter of turnSpeed each frame.
  world_->input().pointer_down({0.f, 0.f});
  Step();
  world_->input().pointer_move({320.f, 0.f});
  Step();
  EXPECT_TRUE(orbit->isRotating);
  const engine::Vec3 p = cam_object->position();
  EXPECT_NEAR(engine::distance(p, {}), 10.f, 1e-3f);
  // The angle is zero at the starting place behind the target, at -z, so the expected -1 is one
  // degree towards -x.
  EXPECT_NEAR(std::atan2(p.x, -p.z) * engine::kRad2Deg, -1.f, 1e-2f);
  world_->input().pointer_up({320.f, 0.f});
  Step();
  EXPECT_FALSE(orbit->isRotating);
}

TEST_F(ControlsTest, TheTestCharacterFallsToTheGroundWalksAndJumps) {
  Object* walker = nullptr;
  DI_Controller* character = nullptr;
  world_->build([&] {
    // The box is 1 thick and centred at -0.5, so the floor surface is y = 0 and the walker starts
    // 3 above it.
    world_->create("Floor").add<engine::Collider>().set_box({100.f, 1.f, 100.f}, {0.f, -0.5f, 0.f});
    walker = &world_->create("Walker");
    walker->set_position({0.f, 3.f, 0.f});
    walker->set_euler({0.f, 90.f, 0.f});
    character = &walker->add<DI_Controller>();
  });
  // The limit of 120 frames, two seconds, turns an endless fall into a failed check instead of a
  // hanging test.
  for (int i = 0; i < 120 && !character->grounded(); ++i) Step();
  ASSERT_TRUE(character->grounded());
  EXPECT_NEAR(walker->position().y, 0.f, 1e-3f);

  // Forward in its own frame: it faces +x.
  world_->input().set_axis("Vertical", 1.f);
  Step();
  Step(0.5);
  // About 6 units a second: half a second gives 3, and the single frame before it adds at most
  // about 0.1, within the tolerance.
  EXPECT_NEAR(walker->position().x, 3.f, 0.15f);
  EXPECT_NEAR(walker->position().y, 0.f, 1e-3f);

  // Stops the walk first, so the jump is made from a stand.
  world_->input().set_axis("Vertical", 0.f);
  world_->input().press_key("Jump");
  Step();
  world_->input().release_key("Jump");
  Step(0.1);
  EXPECT_FALSE(character->grounded());
  EXPECT_GT(walker->position().y, 0.5f);
}

// --- The mission scene ----------------------------------------------------------------------

// The mission scene with its touch controls authored, as the lead's scene build will do.
class MissionControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = engine::World::fresh_run();
    // The callback runs at each load, so every reload builds the scene and authors the controls
    // anew.
    world_->register_scene(kMissionSceneName, kMissionSceneIndex, [](engine::World& w) {
      BuildLevelsScene(w);
      // Twice: authoring again must change nothing.
      GameManager& gm = *w.find_path("GameManager")->get<GameManager>();
      AuthorControls(w, gm);
      AuthorControls(w, gm);
    });
    HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Mobile;
  }

  // Starts a mission and returns the game manager of the scene just built. Mission number and tank
  // are stored before the load, so the scene comes up with them. References taken before a second
  // Load belong to the old scene and must be fetched again.
  GameManager& Load(int mission) {
    world_->prefs().set_int("LevelNo", mission);
    ProfileStore::SelectTank(1);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(world_->load_scene_now("Levels"));
    Frames(2);
    return *GameManager::Instance();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->step(kFrame);
  }
  // Counts the plays of the clip in the world's whole sound record, so a test compares the count
  // before and after its own actions.
  int Plays(const std::string& clip) const {
    int n = 0;
    for (const auto& s : world_->sounds()) n += s.clip == clip;
    return n;
  }
  HVY_MainCamera& Rig() { return *world_->find<HVY_MainCamera>(); }
  // at() throws for an index past the list, while an empty slot counts as not shown. Only the
  // step's own flag is read, not that of its parents.
  static bool StepShown(size_t i) {
    const auto& steps = LevelsFunctions::Instance()->levelFunc;
    return steps.at(i) && steps.at(i)->active_self();
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on. The frame after the
  // click lets its effects reach the scene.
  void ClickFirst(const char* widget) {
    Object* o = world_->find_path(std::string("Canvas/Controls/") + widget);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->get<engine::Button>()->click());
    Frames(1);
  }

  std::unique_ptr<engine::World> world_;
};

TEST_F(MissionControlsTest, AuthoringWiresTheHud) {
  GameManager& gm = Load(5);
  HVY_UIMobileButtons* touch = HVY_UIMobileButtons::Instance();
  ASSERT_NE(touch, nullptr);
  // One aiming area and one camera rig, even though the controls were authored twice.
  EXPECT_EQ(world_->find_all<HVY_UIDragController>().size(), 1u);
  EXPECT_EQ(world_->find_all<HVY_MainCamera>().size(), 1u);
  EXPECT_NE(touch->controllingJoystick.get(), nullptr);
  EXPECT_NE(touch->aimingDrag.get(), nullptr);
  ASSERT_EQ(touch->tankControllers.size(), 1u);
  // The tank the touch controls drive must be the very one the game manager holds.
  EXPECT_EQ(&touch->tankControllers[0]->object(), gm.Hvy_Tank.get());
  ASSERT_NE(resetMainGun::Instance(), nullptr);
  EXPECT_FALSE(gm.gunRotationnBtn->active_self());  // the reset button waits for the aim
  EXPECT_EQ(Rig().cameraMode, HVY_MainCamera::CameraMode::ORBIT);
  EXPECT_EQ(Rig().object().parent()->name(), "CameraMount");
}

TEST_F(MissionControlsTest, CameraButtonTwiceFromOrbitGivesGunSightThenOrbitWithTheZoomSoundEachTime) {
  Load(5);
  HVY_MainCamera& rig = Rig();
  // Loading may already have played the sound, so only the plays after this point are counted.
  const int before = Plays("zoom");
  ClickFirst("CameraButton");
  EXPECT_EQ(rig.cameraMode, HVY_MainCamera::CameraMode::FPS);
  // 0 stands for the outside view and 1 for the gun sight. The sight narrows the field of view
  // from 60 to 10 and moves the camera from behind its mount to 15.01 in front of it.
  EXPECT_EQ(HVY_MainCamera::camerano.get(), 1);
  EXPECT_FLOAT_EQ(rig.cam->field_of_view, 10.f);
  EXPECT_FLOAT_EQ(rig.cameramain->local_position().z, 15.01f);
  ClickFirst("CameraButton");
  EXPECT_EQ(rig.cameraMode, HVY_MainCamera::CameraMode::ORBIT);
  EXPECT_EQ(HVY_MainCamera::camerano.get(), 0);
  EXPECT_FLOAT_EQ(rig.cam->field_of_view, 60.f);
  EXPECT_FLOAT_EQ(rig.cameramain->local_position().z, -9.76f);
  EXPECT_EQ(Plays("zoom") - before, 2);
}

TEST_F(MissionControlsTest, TheChosenViewSurvivesAReload) {
  Load(5);
  Rig().ChangeCamera();
  // The reload builds a new rig; camerano is static and carries the choice over, and the new rig
  // starts in that view.
  Load(5);
  EXPECT_EQ(HVY_MainCamera::camerano.get(), 1);
  EXPECT_EQ(Rig().cameraMode, HVY_MainCamera::CameraMode::FPS);
  Rig().ChangeCamera();  // one press goes back to the outside view
  EXPECT_EQ(Rig().cameraMode, HVY_MainCamera::CameraMode::ORBIT);
}

TEST_F(MissionControlsTest, FarClipFollowsTheMission) {
  const std::pair<int, float> cases[] = {{7, 600.f}, {9, 600.f}, {1, 800.f},
                                         {6, 800.f}, {5, 400.f}, {15, 400.f}};
  for (const auto& [mission, far] : cases) {
    SCOPED_TRACE(mission);
    // Each pass loads the scene again, and Rig() then looks up the camera of the new scene.
    Load(mission);
    EXPECT_FLOAT_EQ(Rig().cam->far_clip, far);
  }
}

TEST_F(MissionControlsTest, HoldingTheAimSwingsTheOrbitViewAndLettingGoSnapsItBack) {
  GameManager& gm = Load(5);
  HVY_MainCamera& rig = Rig();
  HVY_UIDragController* aim = HVY_UIMobileButtons::Instance()->aimingDrag.get();
  // Set directly without a finger; while it stays true the horizontal command does not fade.
  aim->pressing = true;
  aim->horizontal = 0.5f;
  // 28 of these 30 frames swing the view at 50 degrees a second, about 23.3 degrees in all.
  Frames(30);
  EXPECT_TRUE(HVY_UIDragController::aimpressed.get());
  // 0.5 × 10 × 10 degrees per second; the rig sees the press a frame late and its
  // first held frame starts the swing from behind the tank.
  const float swung = 28.f * 0.5f * 100.f / 60.f;
  // The hull settles on its wheels meanwhile, turning by hundredths of a degree.
  EXPECT_NEAR(engine::delta_angle(gm.Hvy_Tank->euler().y, rig.object().euler().y), swung, 0.1f);
  // Holding the aim is what brings up the reset button, which was hidden after loading.
  EXPECT_TRUE(gm.gunRotationnBtn->active_self());

  aim->pressing = false;
  Frames(2);  // the area lets go in one frame, the rig follows in the next
  // Measured against the tank's own heading: the view returns behind the hull, wherever the hull
  // points.
  EXPECT_NEAR(engine::delta_angle(gm.Hvy_Tank->euler().y, rig.object().euler().y), 0.f, 1e-3f);
  EXPECT_FLOAT_EQ(rig.cam->field_of_view, 60.f);
}

TEST_F(MissionControlsTest, TurretResetTurnsAtThirtyDegreesASecondUntilTheAimIsTaken) {
  GameManager& gm = Load(5);
  resetMainGun* reset = resetMainGun::Instance();
  Object& turret = reset->object();
  turret.set_euler({0.f, gm.Hvy_Tank->euler().y + 90.f, 0.f});
  // The aim has not been held in this test, so the button is still hidden and has to be shown
  // before it can be clicked.
  gm.gunRotationnBtn->set_active(true);
  ClickFirst("GunResetButton");
  EXPECT_TRUE(reset->resetturret);
  Frames(60);
  EXPECT_FALSE(gm.gunRotationnBtn->active_self());
  // One second at 30 degrees takes the 90 down to 60; the tolerance of 1.5 covers the half degree
  // turned in the frame after the click.
  EXPECT_NEAR(engine::delta_angle(gm.Hvy_Tank->euler().y, turret.euler().y), 60.f, 1.5f);
  // Two more seconds are just what the remaining 60 degrees need.
  Frames(120);
  EXPECT_NEAR(engine::delta_angle(gm.Hvy_Tank->euler().y, turret.euler().y), 0.f, 0.1f);
  EXPECT_TRUE(reset->resetturret);  // keeps facing ahead

  // Taking the aim ends the reset; otherwise the turret would be pulled back ahead against the
  // player's swipe.
  HVY_UIMobileButtons::Instance()->aimingDrag->pressing = true;
  Frames(1);
  EXPECT_FALSE(reset->resetturret);
}

TEST_F(MissionControlsTest, GuidedStepsOfMissionTwoFireOnce) {
  GameManager& gm = Load(2);
  HVY_UIDragController* aim = HVY_UIMobileButtons::Instance()->aimingDrag.get();
  auto& steps = LevelsFunctions::Instance()->levelFunc;
  // All steps are hidden first, so a step seen later was shown by the action just before it.
  for (auto& s : steps) s->set_active(false);
  // The tutorial shows the aiming area when it asks for a swipe.
  for (Object* o = &aim->object(); o; o = o->parent()) o->set_active(true);

  aim->pressing = true;
  Frames(1);
  EXPECT_TRUE(StepShown(0));
  EXPECT_FALSE(gm.gunRotationnBtn->active_self());  // not offered in the guided missions
  // Hidden again while the aim is still held: a press that goes on must not bring the step back.
  steps[0]->set_active(false);
  Frames(1);
  EXPECT_FALSE(StepShown(0));
  aim->pressing = false;

  Rig().ChangeCamera();
  EXPECT_TRUE(StepShown(5));
  Rig().ChangeCamera();
  steps[5]->set_active(false);
  // The third change goes to the gun sight again, the same switch that showed step 5 the first
  // time, and now it must stay hidden.
  Rig().ChangeCamera();
  EXPECT_FALSE(StepShown(5));

  resetMainGun::Instance()->resetGunPos();
  EXPECT_TRUE(StepShown(4));
}

}  // namespace
