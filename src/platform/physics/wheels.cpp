// Ray-cast wheels: a spring and damper along the suspension ray, and tread grip that
// holds within the friction ellipse and slides along the slip direction beyond it.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/object.h"
#include "platform/physics/bullet_scene.h"
#include "platform/physics/wheel_ground.h"

namespace engine {

using namespace physics_detail;

namespace {

// Share of the load lost to rolling, so that a coasting body slows down.
constexpr float kRollingResistance = 0.01f;
// Below this speed along its tread an undriven wheel holds by its idle hold.
constexpr float kHoldSpeed = 0.5f;
// Compression beyond the suspension travel meets a much stiffer stop.
constexpr float kBumpStopStiffness = 8.f;

Vec3 along_plane(Vec3 v, Vec3 n) {
  const Vec3 p = v - n * dot(v, n);
  const float l = p.length();
  return l > 1e-6f ? p / l : Vec3{};
}

// Bit for bit, field by field: a copy just written a field at a time and then read back
// whole, as a plain compare of its bytes reads it, waits for the writes to land.
bool same_fields(const Vec3& a, const Vec3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// The point by reference, as the ray pass stored it: a copy just made field by field and
// handed over in registers waits for its fields to land.
Vec3 velocity_at(const btRigidBody& b, const btVector3& point) {
  return vec(b.getVelocityInLocalPoint(point - b.getCenterOfMassPosition()));
}

float spin_in_air(const WheelCollider& w, float spin, float dt) {
  const float r = std::max(w.radius, 0.01f);
  const float inertia = std::max(0.5f * w.mass * r * r, 1e-3f);
  spin += (w.motor_torque - w.wheel_damping * spin) / inertia * dt;
  // The brake only ever slows the spin down to a stop.
  const float brake = std::max(w.brake_torque, 0.f) / inertia * dt;
  return std::fabs(spin) <= brake ? 0.f : spin - std::copysign(brake, spin);
}

}  // namespace

namespace physics_detail {

bool RayHitCallback::needsCollision(btBroadphaseProxy* proxy) const {
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!o->getUserPointer()) return false;
  if (!hit_triggers && !o->hasContactResponse()) return false;
  return !(skip_body && owner_of(o) == skip_body);
}

btScalar RayHitCallback::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) {
  const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
  ColliderRec* c = collider_of(r.m_collisionObject, child);
  if (!c || !(mask & layer_bit(c->obj->layer())) || (!hit_triggers && c->trigger))
    return m_closestHitFraction;
  if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
  m_closestHitFraction = r.m_hitFraction;
  m_collisionObject = r.m_collisionObject;
  collider = c;
  normal = normal_in_world ? r.m_hitNormalLocal
                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
  return r.m_hitFraction;
}

}  // namespace physics_detail

void PhysicsSystem::Impl::apply_wheels(double step) {
  const float dt = static_cast<float>(step);
  const OwnerStamp stamp = owner_stamp();
  for (auto& b : bodies) b->wheels.clear();
  for (auto& wp : wheels) {
    WheelRec& w = *wp;
    if (!w.ref.get()) continue;
    if (!(w.owner_stamp == stamp)) {
      w.found = find_owner(w.w->object());
      w.owner_stamp = stamp;
    }
    w.owner = w.found && w.found->in_world ? w.found : nullptr;
    if (w.owner) w.owner->wheels.push_back(&w);
  }
  for (auto& wp : wheels) {
    WheelRec& w = *wp;
    if (w.owner) continue;
    w.hit = false;
    w.cast_by = nullptr;
    w.w->grounded_ = false;
    w.w->spin_ = spin_in_air(*w.w, w.w->spin_, dt);
  }

  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (b.wheels.empty()) continue;
    // A sleeping body wakes when a wheel is driven or its torques change; otherwise its
    // wheels keep what they last found and hold nothing up that is not already at rest.
    if (!b.kinematic && !b.body->isActive()) {
      bool driven = false;
      for (const WheelRec* w : b.wheels)
        driven = driven || w->w->motor_torque != 0 || w->w->motor_torque != w->motor_seen ||
                 w->w->brake_torque != w->brake_seen;
      if (!driven) continue;
      wake(b);
    }
    for (WheelRec* w : b.wheels) {
      w->motor_seen = w->w->motor_torque;
      w->brake_seen = w->w->brake_torque;
    }
    // Rays first, so that every wheel knows how many share the load.
    b.grounded_wheels = 0;
    // The box round the rays, as btVector3's setMin and setMax grow it, without a branch per
    // side of every ray: which end lies lower is anyone's guess.
#if defined(__x86_64__)
    // By lanes: minps(v, low) takes v only where v < low, as setMin does; maxps alike.
    __m128 low = _mm_set1_ps(BT_LARGE_FLOAT), high = _mm_set1_ps(-BT_LARGE_FLOAT);
#else
    std::array<btScalar, 3> low{BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT}, high{};
    for (btScalar& h : high) h = -BT_LARGE_FLOAT;
#endif
    const Pose body_pose = world_pose(*b.obj);
    // The wheels of a body mostly sit on it turned alike: their axes are worked out once.
    Quat on_body_q{}, rot{};
    Vec3 up{}, forward{}, right{};
    bool axes = false;
    // The place stamp's part that is the body's, the same for all its wheels.
    const PlaceStamp body_stamp = top_stamp(*b.obj);
    for (WheelRec* w : b.wheels) {
      WheelCollider& wc = *w->w;
      const Object& o = wc.object();
      const PlaceStamp stamp_now = place_stamp(o, *b.obj, body_stamp);
      if (!w->on_body_valid || !(stamp_now == w->on_body_stamp) || !(wc.center == w->center_seen)) {
        w->on_body = relative_pose(o, *b.obj) * Pose{scale(wc.center, o.lossy_scale()), Quat{}};
        w->on_body_stamp = stamp_now;
        w->center_seen = wc.center;
        w->on_body_valid = true;
      }
      // body_pose * on_body, as Pose composes them.
      w->mount = body_pose.p + body_pose.q * w->on_body.p;
      if (!axes || !same_bits(w->on_body.q, on_body_q)) {
        on_body_q = w->on_body.q;
        rot = body_pose.q * on_body_q;
        up = rot * Vec3::up();
        forward = rot * Vec3::forward();
        right = rot * Vec3::right();
        axes = true;
      }
      w->up = up;
      w->forward = forward;
      w->right = right;
      const float reach = std::max(wc.suspension_distance, 0.f) + std::max(wc.radius, 0.f);
      w->reach = reach;
      w->from = bt(w->mount);
      w->to = bt(w->mount - w->up * reach);
      w->ray_valid = true;
#if defined(__x86_64__)
      const __m128 from = _mm_loadu_ps(w->from.m_floats), to = _mm_loadu_ps(w->to.m_floats);
      low = _mm_min_ps(to, _mm_min_ps(from, low));
      high = _mm_max_ps(to, _mm_max_ps(from, high));
#else
      for (size_t i = 0; i < 3; ++i) {
        low[i] = std::min(std::min(low[i], w->from[static_cast<int>(i)]), w->to[static_cast<int>(i)]);
        high[i] = std::max(std::max(high[i], w->from[static_cast<int>(i)]), w->to[static_cast<int>(i)]);
      }
#endif
    }
#if defined(__x86_64__)
    alignas(16) std::array<btScalar, 4> lows{}, highs{};
    _mm_store_ps(lows.data(), low);
    _mm_store_ps(highs.data(), high);
    const btVector3 lo(lows[0], lows[1], lows[2]), hi(highs[0], highs[1], highs[2]);
#else
    const btVector3 lo(low[0], low[1], low[2]), hi(high[0], high[1], high[2]);
#endif
    bool same_rays = b.rays_kept && b.rays_layers == world.layer_version() && same_bits(lo, b.rays_lo) &&
                     same_bits(hi, b.rays_hi);
    for (const WheelRec* w : b.wheels)
      same_rays =
          same_rays && w->cast_by == &b && same_bits(w->from, w->cast_from) && same_bits(w->to, w->cast_to);
    if (same_rays && wheel_rays_stand(b)) {
      for (const WheelRec* w : b.wheels) b.grounded_wheels += w->hit ? 1 : 0;
      // What moved since has been looked at with its bounds as they stand: from here on
      // only what moves next counts.
      if (bounds_current()) b.rays_scene = scene_version;
    } else {
      cast_wheel_rays(b, lo, hi);
    }
    apply_wheel_forces(b, dt);
  }
}

bool PhysicsSystem::Impl::wheel_rays_stand(const BodyRec& b) const {
  if (b.rays_scene == scene_version) return true;
  // What the rays met (mostly one ground under every wheel).
  std::array<const btCollisionObject*, 8> met{};
  size_t kinds = 0;
  const auto among_met = [&](const btCollisionObject* o) {
    return std::find(met.begin(), met.begin() + static_cast<std::ptrdiff_t>(kinds), o) !=
           met.begin() + static_cast<std::ptrdiff_t>(kinds);
  };
  for (const WheelRec* w : b.wheels) {
    if (!w->hit || among_met(w->ground)) continue;
    if (kinds == met.size()) return false;
    met[kinds++] = w->ground;
  }
  // What moved since: the rays meet it now only if it is among what they met, or comes
  // into the box round them.
  return each_moved_since(b.rays_scene, [&](const btCollisionObject* o) {
    if (among_met(o)) return false;
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return false;
    if (!TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, b.rays_lo, b.rays_hi)) return true;
    return owner_of(o) == &b;  // the body's own parts, which its rays pass by
  });
}

bool PhysicsSystem::Impl::bounds_current() const {
  return stale_aabbs.empty() && std::none_of(bodies.begin(), bodies.end(),
                                             [](const auto& b) { return b->aabb_stale && b->in_world; });
}

void PhysicsSystem::Impl::cast_wheel_rays(BodyRec& b, const btVector3& lo, const btVector3& hi) {
  // One broad-phase query for all the wheels of the body: they share the ground under them.
  gather_in_box(broadphase, lo, hi, b.body.get(), wheel_ground);
  // What each candidate is to every wheel of the body alike: left out by the rays' filter,
  // the height-field ground, or anything else. The first ground among them is met the
  // wheels' own way, which keeps the triangles the rays find.
  if (!wheel_ground_cells) wheel_ground_cells = std::make_shared<WheelGround>();
  WheelGround& ground = *wheel_ground_cells;
  size_t ground_at = 0;
  {
    RayHitCallback wanted;
    wanted.skip_body = &b;
    std::erase_if(wheel_ground,
                  [&](btCollisionObject* o) { return !wanted.needsCollision(o->getBroadphaseHandle()); });
    ground_at = wheel_ground.size();
    wheel_ground_shapes.clear();
    for (const btCollisionObject* o : wheel_ground) {
      const btCollisionShape* shape = o->getCollisionShape();
      wheel_ground_shapes.push_back(shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE
                                        ? dynamic_cast<const GroundShape*>(shape)
                                        : nullptr);
      if (wheel_ground_shapes.back() && ground_at == wheel_ground.size() &&
          ground.start(*o, *wheel_ground_shapes.back(), wanted))
        ground_at = wheel_ground_shapes.size() - 1;
    }
  }
  for (WheelRec* w : b.wheels) {
    const btVector3 &from = w->from, &to = w->to;
    const float reach = w->reach;
    RayHitCallback ray;
    ray.skip_body = &b;
    const btVector3* ground_normal = nullptr;
    for (size_t i = 0; i < wheel_ground.size(); ++i) {
      if (i == ground_at) ground_normal = ground.cast(from, to, ray);
      else if (const GroundShape* shape = wheel_ground_shapes[i])
        ray_test_ground(from, to, *wheel_ground[i], *shape, ray);
      else ray_test_object(from, to, *wheel_ground[i], ray);
    }
    w->hit = ray.hasHit();
    if (w->hit) {
      w->point = from.lerp(to, ray.m_closestHitFraction);
      // The ground's hit comes with its normal made unit already, unless something met
      // after it came closer.
      w->normal = ground_normal && ray.m_collisionObject == wheel_ground[ground_at] ? *ground_normal
                                                                                    : ray.normal.normalized();
      w->distance = reach * ray.m_closestHitFraction;
      w->ground = ray.m_collisionObject;
      w->ground_collider = ray.collider;
      ++b.grounded_wheels;
    }
    w->cast_by = &b;
    w->cast_from = from;
    w->cast_to = to;
  }
  b.rays_lo = lo;
  b.rays_hi = hi;
  b.rays_layers = world.layer_version();
  b.rays_scene = scene_version;
  // Bounds not yet worked out again are what the rays' query just saw; a later look at
  // what moved would see them new, so such answers are not kept.
  b.rays_kept = bounds_current();
}

void PhysicsSystem::Impl::apply_wheel_forces(BodyRec& b, float dt) {
  // The tread's directions over the ground, and the pull of gravity along it: the same
  // for the wheels turned alike that stand on one triangle.
  Vec3 seen_forward{}, seen_right{}, seen_n{}, f{}, s{};
  float pull = 0;
  bool treads = false, pulled = false;
  // The share of the body's mass each grounded wheel halts.
  const float m_eff = b.grounded_wheels > 0 ? b.mass / static_cast<float>(b.grounded_wheels) : 0.f;
  for (WheelRec* w : b.wheels) {
    WheelCollider& wc = *w->w;
    const float reach = w->reach;
    wc.grounded_ = w->hit;
    Collider* on = w->hit && w->ground_collider ? w->ground_collider->c : nullptr;
    if (wc.hit_collider_.get() != on) wc.hit_collider_ = Ref<Collider>(on);
    if (!w->hit) {
      w->has_prev = false;
      wc.compression_ = 0;
      wc.hit_ = {};
      wc.spin_ = spin_in_air(wc, wc.spin_, dt);
      continue;
    }
    const float travel = std::max(wc.suspension_distance, 0.f);
    const float x = std::max(reach - w->distance, 0.f);
    const float x_rate = w->has_prev && dt > 0 ? (x - w->prev_compression) / dt : 0.f;
    w->prev_compression = x;
    w->has_prev = true;
    wc.compression_ = x;
    float load = wc.spring * x + wc.damper * x_rate;
    if (x > travel) load += wc.spring * kBumpStopStiffness * (x - travel);
    load = std::max(load, 0.f);

    const Vec3 n = vec(w->normal);
    const Vec3 p = vec(w->point);
    if (!treads || !same_fields(n, seen_n) || !same_fields(w->forward, seen_forward) ||
        !same_fields(w->right, seen_right)) {
      seen_n = n;
      seen_forward = w->forward;
      seen_right = w->right;
      f = along_plane(seen_forward, n);
      s = along_plane(seen_right, n);
      treads = true;
      pulled = false;
    }
    const btRigidBody* ground = btRigidBody::upcast(w->ground);
    const bool ground_moves = ground && !ground->isStaticObject();
    // Where the wheel meets the ground, from the body's centre of mass: for its speed
    // there and the force's turn alike.
    const btVector3 on_body = w->point - b.body->getCenterOfMassPosition();
    Vec3 v = vec(b.body->getVelocityInLocalPoint(on_body));
    if (ground_moves) v -= velocity_at(*ground, w->point);
    const float v_long = dot(v, f), v_lat = dot(v, s);
    const float r = std::max(wc.radius, 0.01f);

    Vec3 tread{};
    float slip_long = 0;
    if (!b.kinematic && b.grounded_wheels > 0) {
      // The force that would halt the tread this step, the pull of a slope along it included.
      if (!pulled) {
        pull = dot(vec(b.body->getGravity()), f);
        pulled = true;
      }
      const float stop = dt > 0 ? -(v_long / dt + pull) * m_eff : 0.f;
      const float drive = wc.motor_torque / r;
      float resist_cap = std::max(wc.brake_torque, 0.f) / r + kRollingResistance * load;
      if (wc.motor_torque == 0 && std::fabs(v_long) < kHoldSpeed)
        resist_cap += std::max(wc.idle_hold, 0.f) * load;
      const float fx_want = drive + std::clamp(stop - drive, -resist_cap, resist_cap);
      const float fy_want = dt > 0 ? -v_lat * m_eff / dt : 0.f;
      const float fx_max = std::max(wc.forward_friction, 0.f) * load;
      const float fy_max = std::max(wc.sideways_friction, 0.f) * load;
      const float ex = fx_max > 0 ? fx_want / fx_max : (fx_want != 0 ? 1e9f : 0.f);
      const float ey = fy_max > 0 ? fy_want / fy_max : (fy_want != 0 ? 1e9f : 0.f);
      float fx = fx_want, fy = fy_want;
      if (ex * ex + ey * ey > 1) {
        // Sliding: friction acts against the slip. A tread asked for more than its grip
        // runs ahead of (or behind) the ground by up to max_slip_speed.
        slip_long = -std::clamp(ex, -1.f, 1.f) * std::max(wc.max_slip_speed, 0.f);
        const float sx = slip_long, sy = v_lat;
        const float len = std::sqrt(sx * sx + sy * sy);
        if (len > 1e-6f) {
          fx = -fx_max * sx / len;
          fy = -fy_max * sy / len;
        } else {
          const float e = std::sqrt(ex * ex + ey * ey);
          fx = fx_want / e;
          fy = fy_want / e;
        }
      }
      tread = f * fx + s * fy;
      const Vec3 force = w->up * load + tread;
      b.body->applyForce(bt(force), on_body);
      if (ground_moves) {
        auto* other = const_cast<btRigidBody*>(ground);
        if (!other->isKinematicObject())
          other->applyForce(bt(-force), w->point - other->getCenterOfMassPosition());
      }
    }
    wc.spin_ = (v_long - slip_long) / r;
    // Field by field: a whole hit built aside and copied in is read back before its parts
    // are stored, at every wheel.
    WheelHit& hit = wc.hit_;
    hit.collider = nullptr;
    hit.point = p;
    hit.normal = n;
    hit.force = load;
    hit.forward_slip = -slip_long;
    hit.sideways_slip = v_lat;
  }
}

void PhysicsSystem::Impl::finish_wheels(double step) {
  const float dt = static_cast<float>(step);
  for (auto& wp : wheels) {
    WheelCollider& wc = *wp->w;
    if (!wp->ref.get()) continue;
    float a = wc.angle_ + wc.spin_ * dt * kRad2Deg;
    // Within a turn either way fmod gives the angle back as it is.
    if (!(std::fabs(a) < 360.f)) a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    wc.angle_ = a;
  }
}

}  // namespace engine
