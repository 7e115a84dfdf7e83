#pragma once
// Private to the physics folder: the Bullet side of the physics system. Only the
// physics .cpp files include this header.
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"

namespace engine::physics_detail {

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// A rigid placement without scale.
struct Pose {
  Vec3 p{};
  Quat q{};
  bool operator==(const Pose&) const = default;
  Pose operator*(const Pose& o) const { return {p + q * o.p, q * o.q}; }
  Pose inverse() const {
    const Quat c = q.conjugate();
    return {c * -p, c};
  }
  btTransform bt_transform() const { return btTransform(bt(q), bt(p)); }
  static Pose of(const btTransform& t) { return {vec(t.getOrigin()), quat(t.getRotation())}; }
};

inline Pose world_pose(const Object& o) { return {o.position(), o.rotation()}; }

// A dynamic body slower than this, in metres and radians per second, for two seconds on
// end sleeps: the simulation leaves it where it lies until something sets it moving (see
// PhysicsSystem::Impl::wake). A resting tank then costs next to nothing.
constexpr float kSleepLinear = 0.01f;
constexpr float kSleepAngular = 0.01f;
// A static collider that moves wakes the bodies whose bounds (and wheel rays) come
// within this many metres of where it was or now is.
constexpr float kWakeSlack = 0.25f;

// The height-field ground, whose rays skip the cells they pass clear of (ground_ray.cpp).
struct GroundRay;
// The ground under the wheels, for their suspension rays (wheel_ground.h).
class WheelGround;

class GroundShape final : public btHeightfieldTerrainShape {
 public:
  using btHeightfieldTerrainShape::btHeightfieldTerrainShape;
  // Bullet's performRaycast, with the same answers: the ray in the shape's own frame.
  void cast_ray(GroundRay& ray, const btVector3& from, const btVector3& to) const;
  // Bullet's own, the same triangles in the same order, with the heights read in place
  // instead of through two virtual calls per corner (ground_triangles.cpp).
  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override;
  // Whether processAllTriangles walks the cells itself (heights as floats, y up), which
  // each_triangle needs.
  bool walks_cells() const { return m_heightDataType == PHY_FLOAT && m_upAxis == 1; }
  // The triangles processAllTriangles hands its callback, in the same order, to f(v, part,
  // index) without the virtual call; only where walks_cells().
  template <class F>
  void each_triangle(const btVector3& aabbMin, const btVector3& aabbMax, F&& f) const;

 private:
  friend class WheelGround;  // the wheels' own rays, which read the corners in place too
  // A corner as Bullet's getVertex gives it, in the shape's scaled frame, read in place.
  btVector3 corner(int x, int z) const {
    btVector3 v((-m_width / btScalar(2.0)) + static_cast<btScalar>(x),
                m_heightfieldDataFloat[z * m_heightStickWidth + x] - m_localOrigin.getY(),
                (-m_length / btScalar(2.0)) + static_cast<btScalar>(z));
    v *= m_localScaling;
    return v;
  }
  struct CellTest;
  struct ChunkTest;
  // Each cell's lowest and highest corner, widened by the cell test's slack: made at the
  // first ray, and kept as long as the heights, as Bullet's chunk bounds are.
  struct CellBounds {
    btScalar lo, hi;
  };
  mutable std::vector<CellBounds> cell_bounds_;
  void make_cell_bounds() const;
  // How far, in cells, a ray within the cell may stay beyond its diagonal and still meet
  // the triangle there: more than the triangle test's tolerance for a point past an edge
  // (a ten-thousandth of the product of two sides, over the edge). Needs the cell bounds.
  btScalar diagonal_margin(size_t cell) const {
    const btVector3& scale = m_localScaling;
    const btScalar spread = (cell_bounds_[cell].hi - cell_bounds_[cell].lo) * scale.y();
    return 1e-4f * (scale.x() * scale.x() + scale.z() * scale.z() + spread * spread) /
               (scale.x() * scale.z()) +
           1e-3f;
  }
};

// A placement without a turn, exactly: the ground as the game lays it. In its frame a box
// is then only shifted.
inline bool unturned(const btMatrix3x3& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (m[r][c] != (r == c ? 1 : 0)) return false;
  return true;
}

// Bullet's test of a ray against one triangle (btTriangleRaycastCallback's), step for step
// so that the answers are the same bit for bit: the fraction along from -> to of a hit
// closer than `closest`, and whether the ray came from behind the triangle's face. The
// triangle's normal (across it, not unit) and its plane's place along it come worked out;
// inside(point) says whether the point where the ray crosses the plane lies within the
// triangle, as inside_triangle does.
template <class Inside>
inline bool ray_meets_triangle(const btVector3& normal, btScalar plane, const btVector3& from,
                               const btVector3& to, bool filter_backfaces, btScalar closest,
                               btScalar& distance, bool& behind, const Inside& inside) {
  btScalar dist_a = normal.dot(from);
  dist_a -= plane;
  btScalar dist_b = normal.dot(to);
  dist_b -= plane;
  if (dist_a * dist_b >= btScalar(0.0)) return false;  // both ends on one side
  behind = dist_a <= btScalar(0.0);
  if (filter_backfaces && behind) return false;
  const btScalar proj_length = dist_a - dist_b;
  distance = dist_a / proj_length;
  if (!(distance < closest)) return false;
  btVector3 point;
  point.setInterpolate3(from, to, distance);
  return inside(point);
}
// Inside the triangle, with a tolerance for a ray just on an edge scaled to its size.
inline btScalar edge_tolerance_of(const btVector3& normal) {
  btScalar edge_tolerance = normal.length2();
  edge_tolerance *= btScalar(-0.0001);
  return edge_tolerance;
}
inline bool inside_triangle(const btVector3& v0, const btVector3& v1, const btVector3& v2,
                            const btVector3& normal, const btVector3& point) {
  const btScalar edge_tolerance = edge_tolerance_of(normal);
  const btVector3 v0p = v0 - point, v1p = v1 - point;
  if (!(v0p.cross(v1p).dot(normal) >= edge_tolerance)) return false;
  const btVector3 v2p = v2 - point;
  if (!(v1p.cross(v2p).dot(normal) >= edge_tolerance)) return false;
  return v2p.cross(v0p).dot(normal) >= edge_tolerance;
}
inline bool ray_meets_triangle(const btVector3& v0, const btVector3& v1, const btVector3& v2,
                               const btVector3& normal, btScalar plane, const btVector3& from,
                               const btVector3& to, bool filter_backfaces, btScalar closest,
                               btScalar& distance, bool& behind) {
  return ray_meets_triangle(
      normal, plane, from, to, filter_backfaces, closest, distance, behind,
      [&](const btVector3& point) { return inside_triangle(v0, v1, v2, normal, point); });
}

struct BodyRec;
struct ColliderRec;
struct RayHitCallback;

// Stored in every Bullet collision object's user pointer. A body's compound object
// names the body; a stand-alone object (static or trigger) names its collider.
struct ObjectTag {
  BodyRec* body = nullptr;
  ColliderRec* collider = nullptr;
  // What the object was when a contact pass last looked at it (contacts.cpp): its pose,
  // shape and surface, the pass that first saw it so, and the last pass that saw it.
  btTransform seen_at = btTransform::getIdentity();
  const btCollisionShape* seen_shape = nullptr;
  int seen_shape_revision = -1;
  btScalar seen_friction = -1, seen_restitution = -1;
  int seen_since = -1, seen_last = -1;
};

// The narrow phase, which leaves a touching pair alone when neither side changed since
// the pass before: contacts are worked out after every step for the game, and again as
// the next step starts, where they would come out the same. A trigger pair is only
// worked out after the step: the solver never reads it.
struct ContactDispatcher : btCollisionDispatcher {
  explicit ContactDispatcher(btCollisionConfiguration* config);
  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
  void releaseManifold(btPersistentManifold* manifold) override;
  int pass = 0;          // counts the contact passes
  bool in_step = false;  // the step's own pass, which leaves trigger pairs for the pass after it
  // Counts what may have changed a contact point: a pair worked out, a manifold made or
  // let go. While it stands still, the contacts are the ones last reported.
  uint64_t changes = 0;
};

// What the collision shape was built from; a difference means a rebuild.
struct ShapeKey {
  ShapeKind kind = ShapeKind::box;
  Vec3 size{};
  float radius = 0, height = 0;
  int direction = 1;
  const void* data = nullptr;
  Vec3 scale{};
  bool convex = false;
  bool operator==(const ShapeKey&) const = default;
};

// What an object's place below an ancestor is made of: the parents, the local values of
// everything in between, and the ancestor's own scale (sizes follow it).
struct PlaceStamp {
  uint64_t hierarchy = 0;
  uint64_t locals = 0;
  Vec3 scale{};
  bool operator==(const PlaceStamp&) const = default;
};
PlaceStamp place_stamp(const Object& o, const Object& top);
// The same from top's own part (its hierarchy and scale), for many objects below one top.
PlaceStamp top_stamp(const Object& top);
PlaceStamp place_stamp(const Object& o, const Object& top, PlaceStamp top_part);
// Pose of o's frame in top's frame, built from local values so that it stays the same
// number for number while nothing in between moves.
Pose relative_pose(const Object& o, const Object& top);

// The body registrations and the parents an owner was found under.
struct OwnerStamp {
  uint64_t bodies = 0, hierarchy = 0;
  bool operator==(const OwnerStamp&) const = default;
};

struct ColliderRec {
  // What every sync reads first, kept together: a mission's colliders are looked at
  // many times a second, and most of them have not changed.
  Collider* c = nullptr;
  const Object* obj = nullptr;  // the collider's object; queries read its layer as it is now
  Ref<Collider> ref;
  BodyRec* owner = nullptr;
  std::unique_ptr<btCollisionObject> object;  // stand-alone only
  // What the owner and the pose were last worked out from: the same bodies and parents
  // give the same owner, the same object version and centre the same pose, so an idle
  // scene skips the work.
  OwnerStamp owner_stamp{};
  unsigned synced_version = 0;
  // The root of the collider's object, read only while owner_stamp holds (no new parent
  // since), and its moves when the object was last found where it was.
  const Object* top = nullptr;
  unsigned top_moves = 0;
  Vec3 synced_center{};
  float friction = -1, bounciness = -1;
  bool trigger = false;
  bool bound = false;  // placed in the Bullet world (as a stand-alone object or a compound child)
  bool synced_valid = false;
  bool in_world = false;
  bool aabb_stale = false;  // placed since Bullet last worked out its bounds: in stale_aabbs
  bool placed_valid = false;
  bool roused = false;         // a static object awake until the end of the next step: in roused
  bool on_body_still = false;  // a solid part of a body, synced: rel and shape stand while on_body does
  ShapeKey key{};

  uint64_t id = 0;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> triangles;
  std::shared_ptr<const HeightField> height_field;  // the height shape reads these samples
  Pose shape_offset{};  // from the collider's object frame to the shape's own origin
  ObjectTag tag;
  Pose rel{};            // shape pose in the owner's object frame
  PlaceStamp on_body{};  // what rel was worked out from
  Pose child_rel{};      // rel as last given to the compound
  Pose world{};          // shape pose in the world, for stand-alone objects
  Pose placed{};         // pose last given to the stand-alone object
  bool alive() const { return ref.get() != nullptr; }
};

// A stand-alone collider as its last sync found it, kept in a plain array beside the
// colliders: a sync over a mission at rest then reads, for each of them, only this, its
// object's root and the collider's settings, instead of its whole record.
struct StillStatic {
  bool valid = false;
  OwnerStamp stamp{};
  const Collider* c = nullptr;
  const Object* obj = nullptr;
  const Object* top = nullptr;
  unsigned top_moves = 0;
  unsigned version = 0;  // the object's transform version the pose was worked out from
  // The settings the Bullet object was made from, as far as the shape's kind reads them.
  ShapeKind kind = ShapeKind::box;
  bool trigger = false;
  int direction = 0;
  Vec3 center{}, size{};
  float radius = 0, height = 0, friction = 0, bounciness = 0;
  const void* data = nullptr;
  // How far below its root the collider is grouped with others at rest (see StillGroup);
  // kept while the collider stays, deeper each time its group turned out not to be still.
  int group_depth = 0;
};

// Stand-alone colliders at rest below one object, as a sync found them: while nothing
// below the object moves, nor the object or any of its parents itself, none of them
// needs a look.
struct StillGroup {
  const Object* top = nullptr;
  int depth = 0;                  // of top below its root
  unsigned moves = 0;             // top's subtree_moves()
  unsigned version = 0;           // top's transform_version()
  bool stirred = false;           // found not still by the sync under way
  std::vector<uint32_t> members;  // indices into the colliders, ascending
};

struct WheelRec {
  WheelCollider* w = nullptr;
  Ref<WheelCollider> ref;
  uint64_t id = 0;
  BodyRec* owner = nullptr;  // this step's, when its body is in the world
  BodyRec* found = nullptr;  // the body up the hierarchy, as found under owner_stamp
  OwnerStamp owner_stamp{};
  bool has_prev = false;
  float prev_compression = 0;
  // Filled by the ray pass, used by the force pass.
  bool hit = false;
  btVector3 point, normal;
  float distance = 0;
  const btCollisionObject* ground = nullptr;
  ColliderRec* ground_collider = nullptr;
  Vec3 mount{}, up{}, forward{}, right{};
  float reach = 0;                       // the ray's length, travel and radius
  btVector3 from, to;                    // the suspension ray
  bool ray_valid = false;                // from and to worked out at the body's last step awake
  const BodyRec* cast_by = nullptr;      // the body whose rays found hit, point... last
  btVector3 cast_from, cast_to;          // the ray they were found along
  float motor_seen = 0, brake_seen = 0;  // torques at the body's last step awake
  // The mount point and the wheel's axes in the body's frame, and what they were worked
  // out from: the body moves every step, the wheel on it seldom.
  Pose on_body{};
  PlaceStamp on_body_stamp{};
  Vec3 center_seen{};
  bool on_body_valid = false;
};

struct JointRec {
  HingeJoint* j = nullptr;
  Ref<HingeJoint> ref;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
  std::unique_ptr<btHingeConstraint> constraint;
  // What the constraint was made from.
  Vec3 anchor{}, axis{};
  Vec3 com_a{}, com_b{};
  bool collide = false, limits = false;
  float lo = 0, hi = 0;
  // The records of the joint's own body and of the one it connects to, as looked up at
  // bodies_version for that connected body.
  uint64_t found_bodies = 0;
  const RigidBody* found_other = nullptr;
  BodyRec* found_a = nullptr;
  BodyRec* found_b = nullptr;
};

struct BodyRec {
  RigidBody* rb = nullptr;
  Ref<RigidBody> ref;
  uint64_t id = 0;
  Object* obj = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape empty;
  std::vector<ColliderRec*> solids;  // compound children, in child order
  std::vector<ColliderRec*> wanted;  // solids found this sync, in registration order
  std::vector<WheelRec*> wheels;
  bool in_world = false;
  bool shape_dirty = true;
  ObjectTag tag;
  // Values last given to Bullet.
  bool kinematic = false;
  float mass = 1;
  Vec3 com{};
  bool gravity = true;
  float drag = -1, angular_drag = -1;
  bool ccd = false;
  double damping_dt = 0;
  Vec3 inertia{1, 1, 1};
  // Object pose and velocities as last synchronised, to notice changes by the game.
  Pose synced{};
  bool synced_valid = false;
  Pose written{};  // the pose last written back to the object from the simulation
  bool written_valid = false;
  Vec3 written_v{}, written_w{};
  Vec3 pre_v{}, pre_w{};
  int depth = 0;
  int grounded_wheels = 0;
  float cap = 7;  // angular speed cap, radians per second
  Vec3 pre_com{};
  bool aabb_stale = true;  // placed or reshaped since Bullet last worked out its bounds
  // The box round the wheels' last rays, cast at scene_version rays_scene: a body parked
  // (a kinematic tank after its mission) casts the same rays at every step.
  bool rays_kept = false;
  uint64_t rays_scene = 0, rays_layers = 0;
  btVector3 rays_lo, rays_hi;
  bool alive() const { return ref.get() != nullptr; }
  bool dynamic() const { return !kinematic; }
  Pose com_pose() const { return {com, Quat{}}; }
};

// Bullet's broad phase, but for two things. An object placed by hand looks for its new
// pairs by walking each tree against its one leaf, without Bullet's walk of two trees
// against each other: the same pairs, in the same order, for a fraction of the work. And
// an object placed by hand stays in the moving tree while it keeps moving, as an active
// body does: Bullet would pass it to the fixed tree two passes after each placing, and
// take it out again (and look for all its pairs) at the next. A truck or an enemy moved
// by its agent is placed at every frame; it now goes to the fixed tree only once it has
// stood still for a while, and its leaf reaches a few placings ahead along its way, so
// that most placings leave the tree as it is.
class Broadphase : public btDbvtBroadphase {
 public:
  // Passes a placed object may stand still in the moving tree before it goes to the
  // fixed one: half a second of steps, each of two passes.
  static constexpr int kStillPasses = 50;
  // How many more moves like its last one a kept object's leaf reaches ahead when the
  // object leaves it. 0 pads by Bullet's margin alone.
  float lookahead = 4;

  void setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi,
               btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;

 private:
  // Every leaf of the tree under root whose bounds meet leaf's, but leaf itself, paired with it.
  void pair_with(const btDbvtNode* root, const btDbvtNode* leaf);
  // Before a pass: each kept object that moved lately joins the current stage, which the
  // pass leaves in the moving tree; one that stood still long enough is let go.
  void keep_moving();
  bool is_kept(const btDbvtProxy* proxy) const;
  void mark_kept(const btDbvtProxy* proxy, bool on);
  std::vector<const btDbvtNode*> walk;  // kept between calls, so that a placing allocates nothing

  // An object taken out of the fixed tree by a placing, with its bounds at the last pass.
  struct Kept {
    btDbvtProxy* proxy;
    btVector3 lo, hi;
    int still;  // passes since its bounds last changed
  };
  std::vector<Kept> kept;
  std::vector<uint8_t> kept_by_id;  // 1 for each proxy id in kept
};

// The dynamics world, with the bodies' angular-speed caps applied after the solver
// and before the poses are integrated. Static objects and sleeping bodies keep their
// bounds until they are placed again, instead of having them worked out at every step
// and query. Rays meet boxes by an exact test (ray_test.cpp).
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // What can move: the bodies, and the stand-alone objects placed since the last update
  // (trigger volumes on bodies, static colliders moved by hand or new).
  const std::vector<std::unique_ptr<BodyRec>>* bodies = nullptr;
  std::vector<ColliderRec*>* stale_aabbs = nullptr;
  void updateAabbs() override;
  // Before a query: only what was placed since. A body the simulation moved has had its
  // bounds worked out at the end of that step.
  void update_placed_aabbs();
  void rayTest(const btVector3& from, const btVector3& to, RayResultCallback& result) const override;
  // The closest hit along the ray, as rayTest finds it, passing over what lies beyond it.
  void closest_ray(const btVector3& from, const btVector3& to, RayHitCallback& result) const;
  void performDiscreteCollisionDetection() override;
  // One step of the simulation, all of dt. Its own contact pass works out the solid pairs
  // the solver needs; trigger pairs wait for the pass after the step.
  void step(btScalar dt);

 protected:
  void integrateTransforms(btScalar dt) override;
  // Bullet's, over the bodies alone: it looks through every collision object for the
  // kinematic ones, and the scenery, none of it a body, is most of them. Each body keeps
  // its own move, so the order does not matter.
  void saveKinematicState(btScalar dt) override;

 private:
  mutable std::vector<const btDbvtNode*> ray_stack;  // kept between rays, so that a ray allocates nothing
};

// A trigger volume only needs to know whether it touches: a sphere and a box of which
// one is a trigger meet by Bullet's exact sphere-box test instead of its general convex
// one, several times cheaper. Solid pairs keep the general test, whose contacts the
// solver is tuned for.
struct TriggerSphereBox : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithmCreateFunc* general = nullptr;
  btSphereBoxCollisionAlgorithm::CreateFunc exact;
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override;
};

// While one part of a side (a triangle of the ground, a child of a compound) is tested,
// the contact result names that part as the side, as Bullet's own tests do; the side is
// put back when this goes. The part's numbers stay, as Bullet leaves them.
class PartAsSide {
 public:
  PartAsSide(btManifoldResult& out, const btCollisionObject& whole, const btCollisionObjectWrapper& part,
             int part_id, int index)
      : out_(out),
        first_(out.getBody0Internal() == &whole),
        was_(first_ ? out.getBody0Wrap() : out.getBody1Wrap()) {
    if (first_) {
      out.setBody0Wrap(&part);
      out.setShapeIdentifiersA(part_id, index);
    } else {
      out.setBody1Wrap(&part);
      out.setShapeIdentifiersB(part_id, index);
    }
  }
  ~PartAsSide() {
    if (first_) out_.setBody0Wrap(was_);
    else out_.setBody1Wrap(was_);
  }
  PartAsSide(const PartAsSide&) = delete;
  PartAsSide& operator=(const PartAsSide&) = delete;
  // Whether the part's side is the result's first body.
  bool first() const { return first_; }

 private:
  btManifoldResult& out_;
  const bool first_;
  const btCollisionObjectWrapper* const was_;
};

// A trigger against the ground or a mesh asks the same: whether it touches. Bullet's
// general test works out every triangle under the volume, and a supply drop's reaches
// well into the ground; this one stops at the first triangle the volume reaches into, and
// answers afresh at every pass. Solid pairs keep the general test.
struct TriggerConvexConcave : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithmCreateFunc* general = nullptr;
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override;
};
// A solid box against the ground, as Bullet's convex-concave test makes it
// (ground_triangles.cpp); null when the concave side is not a ground that walks its cells.
btCollisionAlgorithm* box_on_ground(btCollisionAlgorithmConstructionInfo& ci,
                                    const btCollisionObjectWrapper* box,
                                    const btCollisionObjectWrapper* ground, bool swapped);

// Every convex shape a collider makes, against every concave one, in both orders.
inline constexpr std::array kTriggerConvexShapes{BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                                 CAPSULE_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE};
inline constexpr std::array kTriggerConcaveShapes{TERRAIN_SHAPE_PROXYTYPE, TRIANGLE_MESH_SHAPE_PROXYTYPE};
using TriggerGroundFuncs =
    std::array<TriggerConvexConcave, 2 * kTriggerConvexShapes.size() * kTriggerConcaveShapes.size()>;

// A compound (a body's solid shapes) against any other single shape: Bullet's own
// compound test, with each part's placement and bounds, and the other shape's bounds,
// worked out once per pass instead of again for every part and once more at the end.
struct CompoundPairs : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override;
};

// Two static things never meet, nor two parts of one body.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// One object's part of a ray test: the callback's filter, then the exact test for a box,
// the ground's own walk, or Bullet's own test for any other shape.
void ray_test_object(const btVector3& from, const btVector3& to, btCollisionObject& o,
                     btCollisionWorld::RayResultCallback& result);
// The ground's part of a ray test, as Bullet's own test for a height field answers it.
void ray_test_ground(const btVector3& from, const btVector3& to, const btCollisionObject& o,
                     const GroundShape& shape, btCollisionWorld::RayResultCallback& result);
// Every object but skip whose broad-phase bounds meet the box lo..hi, for several short
// rays at once.
void gather_in_box(btBroadphaseInterface& broadphase, const btVector3& lo, const btVector3& hi,
                   const btCollisionObject* skip, std::vector<btCollisionObject*>& out);

BodyRec* owner_of(const btCollisionObject* o);
// Collider behind a contact or hit: the stand-alone object's, or the compound child's.
ColliderRec* collider_of(const btCollisionObject* o, int child_index);

// Closest hit along a ray, skipping one body, trigger volumes unless asked, and
// colliders on layers outside the mask.
struct RayHitCallback : btCollisionWorld::RayResultCallback {
  const BodyRec* skip_body = nullptr;
  bool hit_triggers = false;
  uint32_t mask = kAllLayers;
  ColliderRec* collider = nullptr;
  btVector3 normal{0, 0, 0};

  bool needsCollision(btBroadphaseProxy* proxy) const override;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override;
};

// How a ray cast met the scene: in which stretch, what and where along it; kept so that
// the cast can be taken up again against only the objects that moved since.
struct RayTrace {
  float length = 0;
  int stretch = -1;  // -1: nothing met
  btScalar fraction = 1;
  const btCollisionObject* object = nullptr;
  ColliderRec* collider = nullptr;
  btVector3 normal{0, 0, 0};
};

}  // namespace engine::physics_detail

namespace engine {

struct PhysicsSystem::Impl {
  explicit Impl(PhysicsSystem& owner);
  ~Impl();

  PhysicsSystem& sys;
  World& world;
  btDefaultCollisionConfiguration config;
  physics_detail::ContactDispatcher dispatcher{&config};
  physics_detail::Broadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  physics_detail::PairFilter filter;
  physics_detail::TriggerSphereBox sphere_box, box_sphere;
  physics_detail::TriggerGroundFuncs trigger_ground;
  physics_detail::CompoundPairs compound_other, other_compound;
  std::unique_ptr<physics_detail::DynamicsWorld> dynamics;

  uint64_t next_id = 1;
  // Bumped whenever a body joins or leaves, which may change the owner of any collider.
  uint64_t bodies_version = 1;
  physics_detail::OwnerStamp owner_stamp() const;
  std::vector<std::unique_ptr<physics_detail::BodyRec>> bodies;
  std::vector<std::unique_ptr<physics_detail::ColliderRec>> colliders;
  std::vector<physics_detail::StillStatic> still_statics;  // one for each of colliders, in its order
  uint64_t collider_edits_seen = ~uint64_t{0};             // Collider::edits() at the last sync
  // The still colliders by root, and the rest, which every sync looks at; good while the
  // owners and the list of colliders are as when they were sorted (resolve_colliders).
  std::vector<physics_detail::StillGroup> still_groups;
  std::vector<uint32_t> restless, to_visit;
  std::unordered_map<const Object*, uint32_t> group_of_top;
  std::vector<const Object*> group_path;
  bool groups_valid = false;
  physics_detail::OwnerStamp groups_stamp{};
  size_t groups_size = 0;
  uint64_t groups_next_id = 0;
  uint64_t object_moves_seen = 0;  // World::object_moves() at the last sync
  void sort_still_groups(const physics_detail::OwnerStamp& stamp);
  std::vector<std::unique_ptr<physics_detail::WheelRec>> wheels;
  std::unordered_map<const RigidBody*, physics_detail::BodyRec*> body_index;
  std::unordered_map<const Object*, physics_detail::BodyRec*> body_by_object;
  std::unordered_map<const Collider*, physics_detail::ColliderRec*> collider_index;
  std::unordered_map<const WheelCollider*, physics_detail::WheelRec*> wheel_index;
  std::vector<std::unique_ptr<physics_detail::JointRec>> joints;
  std::vector<std::unique_ptr<btCollisionShape>> retired_shapes;
  std::vector<btCollisionObject*> wheel_ground;                         // candidates under one body's wheels
  std::vector<const physics_detail::GroundShape*> wheel_ground_shapes;  // each one's, when the ground
  std::shared_ptr<physics_detail::WheelGround> wheel_ground_cells;      // made at the first wheel ray
  std::vector<physics_detail::BodyRec*> write_order;
  std::vector<physics_detail::ColliderRec*> stale_aabbs;
  std::vector<physics_detail::ColliderRec*> to_place;  // stand-alone objects this sync places
  void placed(physics_detail::ColliderRec& r);
  std::vector<std::unique_ptr<btTriangleMesh>> retired_meshes;

  // Contacts that were touching after the last step, as (lower id, higher id).
  struct PairKey {
    uint64_t a = 0, b = 0;
    bool operator==(const PairKey&) const = default;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  };
  struct Touch {
    PairKey key;
    Ref<Collider> a, b;  // a has the lower id
    bool trigger = false;
  };
  std::vector<Touch> touching;  // sorted by key
  // One contact point as a step left it, for report_contacts; kept between steps so
  // that a step allocates nothing.
  struct ContactSeen {
    PairKey key;
    physics_detail::ColliderRec* a = nullptr;  // lower id
    physics_detail::ColliderRec* b = nullptr;
    float distance = 0;
    int order = 0;  // among the points of the step
    btVector3 point;
    btVector3 normal;  // from b towards a
  };
  std::vector<ContactSeen> contacts_seen;
  std::vector<Touch> touching_next;
  uint64_t contact_changes_reported = ~uint64_t{0};

  double last_dt = 0.02;

  // Bumped at every change of what a query meets: a body the step moved, a collider or body placed,
  // reshaped, added or taken out.
  uint64_t scene_version = 1;
  // What changed at each version since `changes_from`: the object placed or moved, or null
  // when the scene's make-up changed (an object added, taken out, reshaped or re-added).
  // A remembered ray is then cast again only against what moved.
  struct Change {
    uint64_t version;
    btCollisionObject* object;
  };
  std::vector<Change> changes;
  uint64_t changes_from = 1;
  void moved(btCollisionObject* o);
  void remade() { moved(nullptr); }
  // Hands f each object moved since the scene's version `since`, newest first, while f
  // says go on. False when f said stop or the moves since are not all known: the list no
  // longer reaches back so far, or the scene's make-up changed.
  template <class F>
  bool each_moved_since(uint64_t since, F&& f) const {
    if (since < changes_from) return false;
    for (auto it = changes.rbegin(); it != changes.rend() && it->version > since; ++it)
      if (!it->object || !f(it->object)) return false;
    return true;
  }
  // The last rays cast and what they met, while the scene and the layers stay as they
  // were: the aiming aids cast the same rays (from the barrel, from the camera) at every
  // frame.
  struct RayMemo {
    bool valid = false;
    uint64_t scene = 0, layers = 0;
    Vec3 origin{}, direction{};
    float max_distance = 0;
    uint32_t mask = 0;
    QueryTriggers triggers = QueryTriggers::ignore;
    bool hit = false;
    RaycastHit result;
    physics_detail::RayTrace trace;
  };
  std::array<RayMemo, 4> ray_memos;
  size_t next_memo = 0;
  // What a sync is worked out from: while none of it changed, the scene Bullet holds is
  // the scene as it is, and a query needs no sync first.
  uint64_t attachments = 0;  // colliders, bodies and wheels joined or gone
  struct SyncStamp {
    uint64_t moves = 0, hierarchy = 0, edits = 0, attachments = 0;
    Vec3 gravity{};
    bool operator==(const SyncStamp&) const = default;
  };
  SyncStamp sync_stamp() const;
  std::optional<SyncStamp> synced;

  // sync.cpp
  void sync(double dt, bool stepping);
  void resolve_colliders();
  physics_detail::BodyRec* find_owner(const Object& o) const;
  void build_shape(physics_detail::ColliderRec& r);
  void unbind(physics_detail::ColliderRec& r);
  void bind_standalone(physics_detail::ColliderRec& r);
  void sync_body(physics_detail::BodyRec& b, double dt, bool stepping);
  void rebuild_compound(physics_detail::BodyRec& b);
  void update_mass(physics_detail::BodyRec& b);
  void readd(physics_detail::BodyRec& b);
  // Sets a sleeping dynamic body moving again; a static change wakes every body, as any
  // of them may have rested on what changed.
  void wake(physics_detail::BodyRec& b);
  void wake_all();
  bool statics_changed = false;  // a static collider came or went during this sync
  // Bounds a static collider moved from and to during this sync: only bodies near them
  // wake, so that an enemy driving about leaves a tank resting far off asleep.
  struct Box {
    btVector3 lo, hi;
  };
  std::vector<Box> moved_statics;
  void wake_near(const std::vector<Box>& boxes);
  // A static object sleeps like a body at rest: Bullet then passes over its pairs with
  // bodies asleep (a tank resting on the ground costs no contact test). One that comes or
  // moves is awake until the end of the next step, so that it meets what lies there.
  std::vector<physics_detail::ColliderRec*> roused;
  void rouse(physics_detail::ColliderRec& r);
  void settle_statics();
  void place_standalone(physics_detail::ColliderRec& r);
  void write_back();
  void remove_body(physics_detail::BodyRec& b);
  void remove_collider(physics_detail::ColliderRec& r);
  void forget_pairs(uint64_t id);
  void sync_joints();
  void release_joint(physics_detail::JointRec& j);

  // wheels.cpp
  void apply_wheels(double dt);
  // Whether the wheels' rays of the body, cast again as they were, would meet what they met.
  bool wheel_rays_stand(const physics_detail::BodyRec& b) const;
  void cast_wheel_rays(physics_detail::BodyRec& b, const btVector3& lo, const btVector3& hi);
  // No bounds wait to be worked out again: the broad phase holds where everything is.
  bool bounds_current() const;
  void apply_wheel_forces(physics_detail::BodyRec& b, float dt);
  void finish_wheels(double dt);

  // contacts.cpp
  void report_contacts();

  // queries.cpp
  void sync_for_query();
  float ray_length(Vec3 origin, float max_distance);
  bool recast_moved(Vec3 origin, Vec3 dir, RayMemo& memo);
  bool cast_ray(Vec3 origin, Vec3 dir, float max_distance, uint32_t layer_mask, QueryTriggers triggers,
                RaycastHit& hit, physics_detail::RayTrace& trace);
};

}  // namespace engine
