#include "content/ControlsAuthoring.h"

#include <string>

#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/object.h"
#include "platform/object_list.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/HVY_MainCamera.h"
#include "tank/HVY_TankGunController.h"
#include "tank/HVY_UIDashboard.h"
#include "tank/HVY_UIDashboardButton.h"
#include "tank/HVY_UIDragController.h"
#include "tank/HVY_UIJoystickController.h"
#include "tank/HVY_UIMobileButtons.h"
#include "tank/resetMainGun.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::World;

// The HUD is laid out on a 1280 x 720 screen, origin bottom left: the joystick sits
// low on the left, the aiming area takes the right half.
constexpr engine::Vec3 kJoystickRest{200.f, 200.f, 0.f};
constexpr TouchArea kJoystickArea{{40.f, 40.f}, {360.f, 360.f}};
constexpr TouchArea kAimingArea{{640.f, 0.f}, {1280.f, 720.f}};
constexpr engine::Vec3 kCameraMount{0.f, 2.5f, 0.f};  // above the hull, where the rig hangs
constexpr float kTurretRestAhead = 100.f;
constexpr float kViewPitchDown = 1.f;  // degrees

// The button's type is also recorded as the binding's argument, so that a script can tell
// the fire button from the engine button.
const char* TypeName(HVY_UIDashboardButton::ButtonType type) {
  using Type = HVY_UIDashboardButton::ButtonType;
  switch (type) {
    case Type::Fire:
      return "Fire";
    case Type::Start:
      return "Start";
    case Type::Headlights:
      return "Headlights";
    case Type::ChangeCamera:
      return "ChangeCamera";
    case Type::ChangeAmmunation:
      return "ChangeAmmunation";
  }
  return "";
}

void AddDashboardButton(Object* widget, HVY_UIDashboardButton::ButtonType type) {
  if (!widget || widget->get<HVY_UIDashboardButton>()) return;
  auto& dash = widget->add<HVY_UIDashboardButton>();
  dash._buttonType = type;
  auto* button = widget->get<engine::Button>();
  if (!button) button = &widget->add<engine::Button>();
  button->bind("HVY_UIDashboardButton.OnClicked", TypeName(type), [self = Ref<HVY_UIDashboardButton>(dash)] {
    if (HVY_UIDashboardButton* b = self.get()) b->OnClicked();
  });
}

void AuthorHud(World& world, GameManager& gm, HVY_UIMobileButtons& touch) {
  Object* controls = world.find_path("Canvas/Controls");
  if (!controls) return;
  touch.mobileControllers = Ref<Object>(controls);
  auto control = [&gm](int position) { return engine::lists::at(gm.ObjsTo_DeActive, position); };

  if (Object* base = control(Control::Joystick)) {
    base->set_position(kJoystickRest);
    Object& knob = world.create("Knob", base);
    auto& stick = knob.add<HVY_UIJoystickController>();
    stick.touchArea = kJoystickArea;
    touch.controllingJoystick = Ref<HVY_UIJoystickController>(stick);
    base->add<JoystickManager>().joystick = Ref<Object>(knob);
  }

  if (Object* area = control(Control::TurretControl)) {
    auto& aim = area->add<HVY_UIDragController>();
    aim.touchArea = kAimingArea;
    touch.aimingDrag = Ref<HVY_UIDragController>(aim);
    area->add<rotateMainGun>();
  }

  using Type = HVY_UIDashboardButton::ButtonType;
  AddDashboardButton(control(Control::FireButton), Type::Fire);
  AddDashboardButton(control(Control::EngineButton), Type::Start);
  AddDashboardButton(control(Control::CameraButton), Type::ChangeCamera);
  // The zoom button is the gun sight's own switch: the same toggle as the camera button.
  AddDashboardButton(control(Control::ZoomButton), Type::ChangeCamera);

  Object* tank = gm.Hvy_Tank.get();
  Object* turret = nullptr;
  if (tank) {
    if (auto* gun = tank->get<HVY_TankGunController>()) turret = gun->mainGun.get();
    if (!turret) turret = tank->find("Turret");
  }
  if (turret && tank) {
    auto& reset = turret->add<resetMainGun>();
    Object& rest = world.create("TurretRestPoint", tank);
    rest.set_local_position(turret->local_position() + engine::Vec3{0.f, 0.f, kTurretRestAhead});
    reset.target = Ref<Object>(rest);
    reset.Gunrotation = gm.gunRotationnBtn;
    if (Object* widget = gm.gunRotationnBtn.get()) {
      auto* button = widget->get<engine::Button>();
      if (!button) button = &widget->add<engine::Button>();
      button->bind("resetMainGun.resetGunPos", "", [self = Ref<resetMainGun>(reset)] {
        if (resetMainGun* r = self.get()) r->resetGunPos();
      });
    }
    turret->add<HVY_GunCamera>();
  }
}

// The gun's dashboard: shell and rounds beside the reload indicator, the crosshair, and
// the turret's angle on the compass.
void AuthorDashboard(World& world, Object& canvas) {
  Object* controls = canvas.find("Controls");
  if (!controls) return;
  auto& dashboard = canvas.add<HVY_UIDashboard>();
  if (Object* reload = controls->find("ReloadIndicator")) {
    dashboard.ammunationName = Ref<engine::Text>(world.create("AmmoName", reload).add<engine::Text>());
    dashboard.ammunationCount = Ref<engine::Text>(world.create("AmmoCount", reload).add<engine::Text>());
  }
  if (Object* cross = controls->find("Crosshair")) dashboard.crosshair = Ref<Object>(cross);
  if (Object* compass = controls->find("Compass"))
    dashboard.turretIndicator = Ref<Object>(world.create("TurretIndicator", compass));
}

void AuthorCameraRig(World& world, GameManager& gm) {
  Object* rig = gm.pivot_CamShake.get();
  Object* tank = gm.Hvy_Tank.get();
  if (!rig || !tank) return;
  Object& mount = world.create("CameraMount", tank);
  mount.set_local_position(kCameraMount);
  auto& camera = rig->add<HVY_MainCamera>();
  camera.tank = Ref<Object>(tank);
  camera.pivot = Ref<Object>(mount);
  camera.cameramain = gm.HvyCamera;
  // The view looks a little down, so that its aim (the outline, the airstrike's target,
  // the point the turret follows) meets an enemy from a few metres ahead of the tank out
  // to well past the enemies' range, rather than passing over their turrets; the shell
  // that follows it meets level ground some 105 m out, so a player who keeps their
  // distance outranges a gun.
  if (Object* view = gm.HvyCamera.get()) view->set_local_euler({kViewPitchDown, 0.f, 0.f});
}

}  // namespace

void AuthorControls(World& world, GameManager& gm) {
  world.build([&] {
    Object* canvas = world.find_path("Canvas");
    // Authoring a second time changes nothing.
    if (!canvas || canvas->get<HVY_UIMobileButtons>()) return;
    auto& touch = canvas->add<HVY_UIMobileButtons>();
    AuthorHud(world, gm, touch);
    AuthorDashboard(world, *canvas);
    AuthorCameraRig(world, gm);
  });
}
