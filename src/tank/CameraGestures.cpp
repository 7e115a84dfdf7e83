/*
 * Turns touches and mouse movement into camera changes, frame by frame. PinchZoom compares the
 * finger distance of this frame with the last one. The other behaviour faces its target once at
 * the start and from then on moves only by CircleTarget, which keeps that facing, for both the
 * idle circling and the swing.
 */
#include "tank/CameraGestures.h"

#include <algorithm>
#include <vector>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/world.h"

namespace {
constexpr float kMinFieldOfView = 15;
constexpr float kMaxFieldOfView = 34.2f;
constexpr float kMinOrthographicSize = 0.1f;
}  // namespace

void PinchZoom::on_frame() {
  const std::vector<engine::Touch>& touches = world().input().touches();
  if (touches.size() != 2) return;
  engine::Camera* camera = object().get<engine::Camera>();
  if (!camera) return;
  const engine::Touch& a = touches[0];
  const engine::Touch& b = touches[1];
  // Taking each finger's delta off its position gives the distance one frame ago, so no state is
  // kept between frames.
  const float before = ((a.position - a.delta) - (b.position - b.delta)).length();
  const float now = (a.position - b.position).length();
  // Spreading the fingers (now > before) narrows the view.
  const float change = before - now;
  if (camera->orthographic) {
    camera->orthographic_size =
        std::max(camera->orthographic_size + change * orthoZoomSpeed, kMinOrthographicSize);
  } else {
    // Fingers going from 100 to 120 apart give a change of -20; at speed 0.5 a field of view of 30
    // becomes 20.
    camera->field_of_view =
        std::clamp(camera->field_of_view + change * perspectiveZoomSpeed, kMinFieldOfView, kMaxFieldOfView);
  }
}

void drag::on_start() {
  if (const engine::Object* t = target.get()) object().look_at(t->position());
}

void drag::CircleTarget(float degrees) {
  const engine::Object* t = target.get();
  if (!t) return;
  const engine::Vec3 centre = t->position();
  const engine::Quat turn = engine::Quat::axis_angle(engine::Vec3::up(), degrees);
  // The same turn goes to the offset and to the rotation, so the distance and the angle at which
  // the target is seen stay as they were.
  object().set_position(centre + turn * (object().position() - centre));
  object().set_rotation(turn * object().rotation());
}

void drag::on_frame() {
  const engine::Input& in = world().input();
  const float dt = static_cast<float>(world().delta_time());
  CircleTarget(speedMod * dt);

  // A press on a button is the button's: the showroom does not swing under it.
  if (in.button_down(0) && !in.pointer_down_on_widget()) {
    mouseOrigin = in.pointer();
    isRotating = true;
  }
  if (in.button_down(2)) {
    mouseOrigin = in.pointer();
    isZooming = true;
  }
  // Checked after the presses above, so a swing lasts only while the button is held.
  if (!in.button(0)) isRotating = false;
  if (!in.button(2)) isZooming = false;

  // The origin stays at the press point, so this is the whole distance from there, not the last
  // frame's movement.
  const engine::Vec2 moved = in.pointer() - mouseOrigin;
  const engine::Vec2 viewport{screenSize.x > 0 ? moved.x / screenSize.x : 0.f,
                              screenSize.y > 0 ? moved.y / screenSize.y : 0.f};
  // Holding the pointer 320 units right of the press gives 320 / 1280 = 0.25, times 4 is 1 degree
  // in each frame.
  if (isRotating) CircleTarget(viewport.x * turnSpeed);
  // This pushes the target along the view direction; the camera itself is not moved here.
  if (isZooming)
    if (engine::Object* t = target.get()) t->translate(object().forward() * (viewport.y * zoomSpeed));
}
