// Contact events: which collider pairs touch after a step, compared with the step
// before, delivered to the components of both sides.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/object.h"
#include "platform/physics/bullet_scene.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btConvexPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>

namespace engine {

using namespace physics_detail;

namespace {

// A new pair counts once its shapes actually meet; Bullet already keeps points a
// little apart, and an existing pair lasts as long as Bullet keeps any point.
constexpr float kTouchDistance = 1e-3f;

enum class Kind { trigger_enter, trigger_exit, collision };

struct Event {
  Kind kind;
  Ref<Collider> a, b;
  Collision for_a, for_b;
};

Vec3 velocity_of(const BodyRec* b, Vec3 point) {
  if (!b || b->kinematic) return {};
  return b->pre_v + cross(b->pre_w, point - b->pre_com);
}

template <class F>
void call_components(Object& o, const Ref<Collider>& a, const Ref<Collider>& b, F&& f) {
  const Ref<Object> keep(o);
  for (size_t i = 0; i < o.components().size(); ++i) {
    if (!keep || !a || !b) return;
    Component* c = o.components()[i].get();
    if (c->destroyed() || !c->running()) continue;
    f(*c);
  }
}

// One side of an event: the collider's own object, then its body's object.
template <class F>
void deliver_side(const Ref<Collider>& self, const Ref<Collider>& other, F&& f) {
  if (!self || !other || !self->running() || !other->running()) return;
  Object& o = self->object();
  RigidBody* rb = self->attached_rigid_body();
  const Ref<Object> body_object(rb ? &rb->object() : nullptr);
  call_components(o, self, other, f);
  if (body_object && body_object.get() != &o && self && other && self->running() && other->running())
    call_components(*body_object, self, other, f);
}

int shape_revision(const btCollisionShape* shape) {
  return shape && shape->isCompound()
             ? static_cast<int>(static_cast<const btCompoundShape*>(shape)->getUpdateRevision())
             : 0;
}

// The object as a contact pass sees it now, against what the tag last noted.
bool as_seen(const ObjectTag& t, const btCollisionObject& o) {
  return same_bits(t.seen_at, o.getWorldTransform()) && t.seen_shape == o.getCollisionShape() &&
         t.seen_shape_revision == shape_revision(o.getCollisionShape()) &&
         t.seen_friction == o.getFriction() && t.seen_restitution == o.getRestitution();
}

// Nothing moves while a pass works out its pairs: an object noted once in the pass is
// as seen for the rest of it, however many pairs it is in (the ground is in most).
void note(ObjectTag& t, const btCollisionObject& o, int pass) {
  if (t.seen_last == pass) return;
  if (!as_seen(t, o)) {
    t.seen_at = o.getWorldTransform();
    t.seen_shape = o.getCollisionShape();
    t.seen_shape_revision = shape_revision(o.getCollisionShape());
    t.seen_friction = o.getFriction();
    t.seen_restitution = o.getRestitution();
    t.seen_since = pass;
  }
  t.seen_last = pass;
}

// Unchanged from the pass `since`, when its pair was last worked out, to this pass.
bool unchanged_since(const ObjectTag& t, const btCollisionObject& o, int since, int now) {
  if (t.seen_since > since || t.seen_last < since) return false;
  return t.seen_last == now || as_seen(t, o);  // noted in this pass already, or as it was then
}

// A pair worked out when it was last due, both sides as they were then, keeps its contact
// points: Bullet would find the same ones again. A solid pair is due at every pass, a
// trigger pair only at the passes after a step. The pair remembers its last pass in the
// spare field Bullet clears for every new pair.
void near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto& contacts = static_cast<ContactDispatcher&>(dispatcher);
  const int pass = contacts.pass;
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // The step's solver never reads what a trigger touches, and the game hears of it from
  // the pass after the step.
  const bool trigger = !a->hasContactResponse() || !b->hasContactResponse();
  if (trigger && contacts.in_step) return;
  auto* ta = static_cast<ObjectTag*>(a->getUserPointer());
  auto* tb = static_cast<ObjectTag*>(b->getUserPointer());
  const bool tagged = ta && tb && info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE;
  const int since = trigger ? pair.m_internalTmpValue : pass - 1;
  if (tagged && pair.m_algorithm && pair.m_internalTmpValue == since &&
      unchanged_since(*ta, *a, since, pass) && unchanged_since(*tb, *b, since, pass)) {
    // Both just found as seen: noted in this pass without looking again.
    pair.m_internalTmpValue = pass;
    ta->seen_last = pass;
    tb->seen_last = pass;
    return;
  }
  if (!dispatcher.needsCollision(a, b)) return;  // and the pair is worked out again when it is next needed
  ++contacts.changes;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  if (!tagged) return;
  pair.m_internalTmpValue = pass;
  note(*ta, *a, pass);
  note(*tb, *b, pass);
}

}  // namespace

namespace physics_detail {

namespace {

// A trigger against the triangles of the ground or a mesh. Each triangle is met as Bullet's
// general test meets it, until one reaches into the volume; its points are the answer.
class TriggerTouch final : public btCollisionAlgorithm, btTriangleCallback {
 public:
  TriggerTouch(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* convex,
               const btCollisionObjectWrapper* concave, bool swapped)
      : btCollisionAlgorithm(ci),
        manifold_(m_dispatcher->getNewManifold(convex->getCollisionObject(), concave->getCollisionObject())),
        swapped_(swapped) {}
  ~TriggerTouch() override { m_dispatcher->releaseManifold(manifold_); }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    convex_ = swapped_ ? b : a;
    concave_ = swapped_ ? a : b;
    const btCollisionShape* shape = concave_->getCollisionShape();
    if (!shape->isConcave() || !convex_->getCollisionShape()->isConvex()) return;
    // What touched at the last pass has no say in this one.
    m_dispatcher->clearManifold(manifold_);
    manifold_->setBodies(convex_->getCollisionObject(), concave_->getCollisionObject());
    out->setPersistentManifold(manifold_);
    out_ = out;
    info_ = &info;
    margin_ = static_cast<const btConcaveShape*>(shape)->getMargin();
    const btTransform convex_in_concave =
        concave_->getWorldTransform().inverse() * convex_->getWorldTransform();
    convex_->getCollisionShape()->getAabb(convex_in_concave, lo_, hi_);
    const btScalar extra = margin_ + out->m_closestPointDistanceThreshold;
    lo_ -= btVector3(extra, extra, extra);
    hi_ += btVector3(extra, extra, extra);
    touching_ = false;
    static_cast<const btConcaveShape*>(shape)->processAllTriangles(this, lo_, hi_);
    out->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;  // a trigger is never swept
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override { manifolds.push_back(manifold_); }

 private:
  void processTriangle(btVector3* triangle, int part, int index) override {
    if (touching_ || !TestTriangleAgainstAabb2(triangle, lo_, hi_)) return;
    if (clear_of(triangle)) return;
    btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
    shape.setMargin(margin_);
    btCollisionObjectWrapper wrap(concave_, &shape, concave_->getCollisionObject(),
                                  concave_->getWorldTransform(), part, index);
    {
      const PartAsSide side(*out_, *concave_->getCollisionObject(), wrap, part, index);
      const BoxReach reach =
          corner_inside(triangle, side.first()) ? BoxReach::through : box_reach(triangle, side.first());
      if (reach == BoxReach::through) {
        touching_ = true;
      } else if (reach == BoxReach::unknown) {  // and a box apart is too far for any point
        if (convex_->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
          meet(shape, wrap);
        } else {
          btCollisionAlgorithm* algo =
              m_dispatcher->findAlgorithm(convex_, &wrap, manifold_, BT_CONTACT_POINT_ALGORITHMS);
          algo->processCollision(convex_, &wrap, *info_, out_);
          algo->~btCollisionAlgorithm();
          m_dispatcher->freeCollisionAlgorithm(algo);
        }
      }
    }
    for (int i = 0; i < manifold_->getNumContacts(); ++i)
      if (manifold_->getContactPoint(i).getDistance() <= 0) touching_ = true;
  }

  // Bullet's general convex test of the volume against one triangle, as its own algorithm
  // runs it, but shapes found to reach into each other are noted as such at once: how deep
  // they reach is never asked of a trigger.
  void meet(const btTriangleShape& triangle, const btCollisionObjectWrapper& wrap) {
    const auto* convex = static_cast<const btConvexShape*>(convex_->getCollisionShape());
    btVoronoiSimplexSolver simplex;
    Overlap overlap(triangle);
    btGjkPairDetector gjk(convex, &triangle, &simplex, &overlap);
    btGjkPairDetector::ClosestPointInput input;
    const btScalar reach = convex->getMargin() + triangle.getMargin() +
                           manifold_->getContactBreakingThreshold() + out_->m_closestPointDistanceThreshold;
    input.m_maximumDistanceSquared = reach * reach;
    input.m_transformA = convex_->getWorldTransform();
    input.m_transformB = wrap.getWorldTransform();
    gjk.getClosestPoints(input, *out_, info_->m_debugDraw);
  }

  // Asked only once the shapes' cores meet, where the general test asks Bullet's depth
  // search: the witnesses are a corner of the triangle and a point a margin's depth into
  // it, for a point below zero at once, as the search's answer is. (Where that search would
  // fail to confirm the meeting, a corner case not met in play, this one still says they meet.)
  struct Overlap final : btConvexPenetrationDepthSolver {
    explicit Overlap(const btTriangleShape& t) : triangle(t) {}
    bool calcPenDepth(btSimplexSolverInterface&, const btConvexShape* a, const btConvexShape* b,
                      const btTransform&, const btTransform& b_at, btVector3& v, btVector3& pa, btVector3& pb,
                      btIDebugDraw*) override {
      const btVector3& t0 = triangle.m_vertices1[0];
      const btVector3 normal =
          b_at.getBasis() * (triangle.m_vertices1[1] - t0).cross(triangle.m_vertices1[2] - t0).normalized();
      pb = b_at * t0;
      pa = pb - normal * btMax(a->getMargin() + b->getMargin(), btScalar(kTouchDistance));
      v = normal;  // the search keeps only an answer with an axis
      return true;
    }
    const btTriangleShape& triangle;
  };

  // A corner of the triangle inside a box volume: the two reach into each other, which
  // the general test would only confirm at the cost of working out how deep. The point
  // noted is the corner, at its depth below the nearest face.
  bool corner_inside(const btVector3* triangle, bool concave_first) const {
    if (convex_->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const auto* box = static_cast<const btBoxShape*>(convex_->getCollisionShape());
    const btVector3 half = box->getHalfExtentsWithoutMargin();
    const btTransform& box_at = convex_->getWorldTransform();
    for (int i = 0; i < 3; ++i) {
      const btVector3 corner = concave_->getWorldTransform() * triangle[i];
      const btVector3 local = box_at.invXform(corner);
      int axis = 0;
      btScalar depth = BT_LARGE_FLOAT;
      for (int k = 0; k < 3; ++k) {
        const btScalar in = half[k] - btFabs(local[k]);
        if (in <= 0) {
          depth = -1;
          break;
        }
        if (in < depth) {
          depth = in;
          axis = k;
        }
      }
      if (depth <= 0) continue;
      btVector3 out_of_box(0, 0, 0);
      out_of_box[axis] = local[axis] < 0 ? -1 : 1;
      const btVector3 face = box_at.getBasis() * out_of_box;
      const btScalar distance = -(depth + box->getMargin() + margin_);
      // Points as Bullet notes them: on the second object, its normal pointing at the first.
      if (concave_first) out_->addContactPoint(face, corner - face * distance, distance);
      else out_->addContactPoint(-face, corner, distance);
      return true;
    }
    return false;
  }

  // A box volume against a triangle, told from the axes that could part them: apart by
  // more than any point's reach along one of them, Bullet's general test can only find no
  // point; reaching into each other by more than a millimetre along all of them, it can
  // only find them meeting, at the cost of its whole search. A meeting is noted at the
  // triangle's first corner, a millimetre below zero.
  enum class BoxReach { unknown, apart, through };
  BoxReach box_reach(const btVector3* triangle, bool concave_first) const {
    constexpr btScalar kDeep = 1e-3f;  // far above the rounding of either test
    if (convex_->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return BoxReach::unknown;
    const auto* box = static_cast<const btBoxShape*>(convex_->getCollisionShape());
    const btVector3 half = box->getHalfExtentsWithoutMargin();
    const btTransform& box_at = convex_->getWorldTransform();
    std::array<btVector3, 3> v;
    for (int i = 0; i < 3; ++i) v[i] = box_at.invXform(concave_->getWorldTransform() * triangle[i]);
    const std::array<btVector3, 3> edges{v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    const btVector3 normal = edges[0].cross(edges[1]);
    if (normal.length2() < kDeep * kDeep) return BoxReach::unknown;  // a sliver: left to Bullet
    // Bullet notes a point while the cores are less than twice both margins and its
    // thresholds apart.
    const btScalar margins = box->getMargin() + margin_;
    const btScalar reach = 2 * margins + manifold_->getContactBreakingThreshold() +
                           out_->m_closestPointDistanceThreshold + kDeep;
    bool deep = true;
    // Along an axis of any length, the overlap of the box's and the triangle's cores
    // against kDeep and the reach, as lengths along it.
    const auto apart_along = [&](const btVector3& axis) {
      const btScalar p0 = axis.dot(v[0]), p1 = axis.dot(v[1]), p2 = axis.dot(v[2]);
      const btScalar r =
          half.x() * btFabs(axis.x()) + half.y() * btFabs(axis.y()) + half.z() * btFabs(axis.z());
      const btScalar overlap = btMin(r - btMin(p0, btMin(p1, p2)), btMax(p0, btMax(p1, p2)) + r);
      const btScalar length = axis.length();
      deep = deep && overlap >= kDeep * length;
      return overlap < -reach * length;
    };
    const std::array<btVector3, 3> faces{btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
    for (const btVector3& f : faces)
      if (apart_along(f)) return BoxReach::apart;
    if (apart_along(normal)) return BoxReach::apart;
    for (const btVector3& f : faces)
      for (const btVector3& e : edges)
        if (apart_along(f.cross(e))) return BoxReach::apart;
    if (!deep) return BoxReach::unknown;
    const btVector3 corner = concave_->getWorldTransform() * triangle[0];
    const btVector3 face = box_at.getBasis() * normal.normalized();
    const btScalar distance = -kDeep;
    if (concave_first) out_->addContactPoint(face, corner - face * distance, distance);
    else out_->addContactPoint(-face, corner, distance);
    return BoxReach::through;
  }

  // Bullet's own early out: the volume lies wholly on one side of the triangle's plane.
  bool clear_of(const btVector3* triangle) const {
    const btTransform& at = concave_->getWorldTransform();
    const btVector3 v0 = at * triangle[0], v1 = at * triangle[1], v2 = at * triangle[2];
    btVector3 normal = (v1 - v0).cross(v2 - v0);
    normal.normalize();
    const auto* convex = static_cast<const btConvexShape*>(convex_->getCollisionShape());
    const btTransform& convex_at = convex_->getWorldTransform();
    const btScalar threshold =
        manifold_->getContactBreakingThreshold() + out_->m_closestPointDistanceThreshold;
    for (const btScalar side : {btScalar(1), btScalar(-1)}) {
      const btVector3 n = normal * side;
      const btVector3 point =
          convex_at * convex->localGetSupportingVertex(convex_at.getBasis().inverse() * n);
      if (n.dot(v0) - n.dot(point) > threshold) return true;
    }
    return false;
  }

  btPersistentManifold* manifold_;
  bool swapped_;
  const btCollisionObjectWrapper* convex_ = nullptr;
  const btCollisionObjectWrapper* concave_ = nullptr;
  btManifoldResult* out_ = nullptr;
  const btDispatcherInfo* info_ = nullptr;
  btScalar margin_ = 0;
  btVector3 lo_, hi_;
  bool touching_ = false;
};

// Bullet's compound test step for step: the same child tests in the same order, on the
// same manifolds, made and let go at the same passes. Only the bounds it would work out
// again from the same numbers are kept from their first working out.
class CompoundPair final : public btCompoundCollisionAlgorithm {
 public:
  using btCompoundCollisionAlgorithm::btCompoundCollisionAlgorithm;

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    const btCollisionObjectWrapper* compound = m_isSwapped ? body1 : body0;
    const btCollisionObjectWrapper* other = m_isSwapped ? body0 : body1;
    const auto* shape = static_cast<const btCompoundShape*>(compound->getCollisionShape());
    if (shape->getUpdateRevision() != m_compoundShapeRevision) {
      removeChildAlgorithms();
      preallocateChildAlgorithms(body0, body1);
      m_compoundShapeRevision = shape->getUpdateRevision();
    }
    const int children = m_childCollisionAlgorithms.size();
    if (children == 0) return;

    // The contacts kept from the last pass, refreshed before any part is tested again. The
    // list is only filled and emptied here, and keeps its room from pass to pass.
    thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    for (int i = 0; i < children; ++i) {
      if (!m_childCollisionAlgorithms[i]) continue;
      m_childCollisionAlgorithms[i]->getAllContactManifolds(manifolds);
      for (int m = 0; m < manifolds.size(); ++m)
        if (manifolds[m]->getNumContacts()) {
          out->setPersistentManifold(manifolds[m]);
          out->refreshContactPoints();
          out->setPersistentManifold(nullptr);
        }
      manifolds.resize(0);
    }

    Parts parts(children);
    btVector3 other_lo, other_hi;
    other->getCollisionShape()->getAabb(other->getWorldTransform(), other_lo, other_hi);
    const btScalar reach = out->m_closestPointDistanceThreshold;
    auto test_part = [&](int index) {
      const btCollisionShape* child = shape->getChildShape(index);
      if (gCompoundChildShapePairCallback &&
          !gCompoundChildShapePairCallback(other->getCollisionShape(), child))
        return;
      Part& part = parts.at(index);
      const btTransform& child_at = shape->getChildTransform(index);
      part.world = compound->getWorldTransform() * child_at;
      child->getAabb(part.world, part.lo, part.hi);
      part.known = true;
      const btVector3 extend(reach, reach, reach);
      if (!TestAabbAgainstAabb2(part.lo - extend, part.hi + extend, other_lo, other_hi)) return;
      btTransform pre = child_at;
      if (compound->m_preTransform) pre = pre * *compound->m_preTransform;
      btCollisionObjectWrapper wrap(compound, child, compound->getCollisionObject(), part.world, pre, -1,
                                    index);
      btCollisionAlgorithm* algo = nullptr;
      const bool own_algo = reach > 0;
      if (own_algo) {
        algo = m_dispatcher->findAlgorithm(&wrap, other, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
      } else {
        if (!m_childCollisionAlgorithms[index])
          m_childCollisionAlgorithms[index] =
              m_dispatcher->findAlgorithm(&wrap, other, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
        algo = m_childCollisionAlgorithms[index];
      }
      {
        const PartAsSide side(*out, *compound->getCollisionObject(), wrap, -1, index);
        algo->processCollision(&wrap, other, info, out);
      }
      if (own_algo) {
        algo->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algo);
      }
    };

    if (const btDbvt* tree = shape->getDynamicAabbTree()) {
      // The parts whose bounds meet the other shape's, in the order Bullet's tree walk
      // (last pushed, first looked at) finds them.
      const bool all =
          tree->m_root && all_within_ground(*compound, *other, tree->m_root->volume, other_lo, other_hi);
      btDbvtVolume bounds;
      if (!all) {
        const btTransform other_in_compound =
            compound->getWorldTransform().inverse() * other->getWorldTransform();
        btVector3 lo, hi;
        other->getCollisionShape()->getAabb(other_in_compound, lo, hi);
        const btVector3 extend(reach, reach, reach);
        bounds = btDbvtVolume::FromMM(lo - extend, hi + extend);
      }
      if (tree->m_root) {
        NodeStack stack;
        stack.push(tree->m_root);
        do {
          const btDbvtNode* n = stack.pop();
          if (!all && !Intersect(n->volume, bounds)) continue;
          if (n->isinternal()) {
            stack.push(n->childs[0]);
            stack.push(n->childs[1]);
          } else {
            test_part(n->dataAsInt);
          }
        } while (!stack.empty());
      }
    } else {
      for (int i = 0; i < children; ++i) test_part(i);
    }

    // A part whose bounds no longer meet the other shape's lets its test go.
    for (int i = 0; i < children; ++i) {
      if (!m_childCollisionAlgorithms[i]) continue;
      Part& part = parts.at(i);
      if (!part.known) {
        part.world = compound->getWorldTransform() * shape->getChildTransform(i);
        shape->getChildShape(i)->getAabb(part.world, part.lo, part.hi);
      }
      if (!TestAabbAgainstAabb2(part.lo, part.hi, other_lo, other_hi)) {
        m_childCollisionAlgorithms[i]->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(m_childCollisionAlgorithms[i]);
        m_childCollisionAlgorithms[i] = nullptr;
      }
    }
  }

 private:
  // Whether the body's parts all lie well within the block of ground under an unturned
  // height field (its bounds less the margin, with room for rounding): the ground's bounds
  // in the body's frame then hold every part's, and the tree walk meets them all.
  static bool all_within_ground(const btCollisionObjectWrapper& compound,
                                const btCollisionObjectWrapper& other, const btDbvtVolume& parts,
                                const btVector3& ground_lo, const btVector3& ground_hi) {
    const btCollisionShape& ground = *other.getCollisionShape();
    if (ground.getShapeType() != TERRAIN_SHAPE_PROXYTYPE) return false;
    if (!unturned(other.getWorldTransform().getBasis())) return false;
    btVector3 far = ground_lo.absolute();
    far.setMax(ground_hi.absolute());
    const btScalar rounding = 1e-2f + 1e-5f * btMax(far.x(), btMax(far.y(), far.z()));
    const btScalar inset = ground.getMargin() + rounding;
    const btTransform& at = compound.getWorldTransform();
    const btVector3 centre = at * parts.Center();
    const btVector3 reach = parts.Extents().dot3(at.getBasis()[0].absolute(), at.getBasis()[1].absolute(),
                                                 at.getBasis()[2].absolute()) +
                            btVector3(inset, inset, inset);
    const btVector3 lo = centre - reach, hi = centre + reach;
    return lo.x() > ground_lo.x() && lo.y() > ground_lo.y() && lo.z() > ground_lo.z() &&
           hi.x() < ground_hi.x() && hi.y() < ground_hi.y() && hi.z() < ground_hi.z();
  }

  // A part's placement in the world and its bounds there, once worked out in this pass.
  struct Part {
    btTransform world;
    btVector3 lo, hi;
    bool known = false;
  };
  // A body has a few parts; more than that spill over onto the heap.
  struct Parts {
    explicit Parts(int count) {
      if (count > static_cast<int>(kFew)) more.resize(static_cast<size_t>(count));
    }
    Part& at(int i) { return more.empty() ? few[static_cast<size_t>(i)] : more[static_cast<size_t>(i)]; }
    static constexpr size_t kFew = 8;
    std::array<Part, kFew> few;
    std::vector<Part> more;
  };
  struct NodeStack {
    std::array<const btDbvtNode*, 32> few;
    std::vector<const btDbvtNode*> more;  // beyond the first 32
    size_t size = 0;
    void push(const btDbvtNode* n) {
      if (size < few.size()) few[size] = n;
      else more.push_back(n);
      ++size;
    }
    const btDbvtNode* pop() {
      --size;
      if (size < few.size()) return few[size];
      const btDbvtNode* n = more.back();
      more.pop_back();
      return n;
    }
    bool empty() const { return size == 0; }
  };
};
static_assert(sizeof(CompoundPair) == sizeof(btCompoundCollisionAlgorithm),
              "the compound test takes Bullet's own place in the dispatcher's pool");

}  // namespace

btCollisionAlgorithm* CompoundPairs::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                              const btCollisionObjectWrapper* a,
                                                              const btCollisionObjectWrapper* b) {
  void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CompoundPair));
  return new (memory) CompoundPair(ci, a, b, m_swapped);
}

btCollisionAlgorithm* TriggerConvexConcave::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                     const btCollisionObjectWrapper* a,
                                                                     const btCollisionObjectWrapper* b) {
  const bool trigger =
      !a->getCollisionObject()->hasContactResponse() || !b->getCollisionObject()->hasContactResponse();
  if (!trigger) {
    const btCollisionObjectWrapper* convex = m_swapped ? b : a;
    const btCollisionObjectWrapper* concave = m_swapped ? a : b;
    if (convex->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE)
      if (btCollisionAlgorithm* own = box_on_ground(ci, convex, concave, m_swapped)) return own;
    return general->CreateCollisionAlgorithm(ci, a, b);
  }
  void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerTouch));
  return m_swapped ? new (memory) TriggerTouch(ci, b, a, true) : new (memory) TriggerTouch(ci, a, b, false);
}

ContactDispatcher::ContactDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
  setNearCallback(&near_callback);
}

btPersistentManifold* ContactDispatcher::getNewManifold(const btCollisionObject* b0,
                                                        const btCollisionObject* b1) {
  ++changes;
  return btCollisionDispatcher::getNewManifold(b0, b1);
}

void ContactDispatcher::releaseManifold(btPersistentManifold* manifold) {
  ++changes;
  btCollisionDispatcher::releaseManifold(manifold);
}

void DynamicsWorld::performDiscreteCollisionDetection() {
  ++static_cast<ContactDispatcher*>(m_dispatcher1)->pass;
  btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
}

void DynamicsWorld::step(btScalar dt) {
  auto& contacts = *static_cast<ContactDispatcher*>(m_dispatcher1);
  contacts.in_step = true;
  stepSimulation(dt, 0);
  contacts.in_step = false;
}

}  // namespace physics_detail

void PhysicsSystem::Impl::report_contacts() {
  // No pair worked out and no manifold made or let go since the last report: the same
  // pairs touch, and nothing begins or ends.
  if (dispatcher.changes == contact_changes_reported) return;
  contact_changes_reported = dispatcher.changes;
  std::vector<ContactSeen>& seen = contacts_seen;
  seen.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderRec* c0 = collider_of(m->getBody0(), pt.m_index0);
      ColliderRec* c1 = collider_of(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool swap = c0->id > c1->id;
      ContactSeen s;
      s.order = static_cast<int>(seen.size());
      s.a = swap ? c1 : c0;
      s.b = swap ? c0 : c1;
      s.key = {s.a->id, s.b->id};
      s.distance = pt.getDistance();
      s.point = pt.getPositionWorldOnB();
      s.normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      seen.push_back(s);
    }
  }
  // By pair, deepest point first, points of equal depth in the order Bullet gave them.
  std::sort(seen.begin(), seen.end(), [](const ContactSeen& x, const ContactSeen& y) {
    if (!(x.key == y.key)) return x.key < y.key;
    if (x.distance != y.distance) return x.distance < y.distance;
    return x.order < y.order;
  });

  std::vector<Touch>& now = touching_next;
  now.clear();
  std::vector<Event> events;
  size_t prev = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (i > 0 && seen[i].key == seen[i - 1].key) continue;  // deepest point of each pair first
    const ContactSeen& s = seen[i];
    while (prev < touching.size() && touching[prev].key < s.key) ++prev;
    const bool was = prev < touching.size() && touching[prev].key == s.key;
    const bool trigger = s.a->trigger || s.b->trigger;
    // Solid contacts only count when something on one side moves by itself.
    if (!trigger && !(s.a->owner && s.a->owner->dynamic()) && !(s.b->owner && s.b->owner->dynamic()))
      continue;
    if (!was && s.distance > kTouchDistance) continue;
    if (was) {
      // Still touching: the references carry over, as the pair is not told again.
      Touch& old_touch = touching[prev];
      now.push_back({s.key, std::move(old_touch.a), std::move(old_touch.b), trigger});
      continue;
    }
    now.push_back({s.key, s.a->ref, s.b->ref, trigger});
    Event e{trigger ? Kind::trigger_enter : Kind::collision, s.a->ref, s.b->ref, {}, {}};
    if (!trigger) {
      const Vec3 p = vec(s.point), n = vec(s.normal);
      const Vec3 va = velocity_of(s.a->owner, p), vb = velocity_of(s.b->owner, p);
      e.for_a = {s.b->c, s.b->owner ? s.b->owner->rb : nullptr, s.a->c, p, n, va - vb};
      e.for_b = {s.a->c, s.a->owner ? s.a->owner->rb : nullptr, s.b->c, p, -n, vb - va};
    }
    events.push_back(std::move(e));
  }
  // Pairs that touched before and no longer do.
  for (const Touch& t : touching) {
    const bool still = std::binary_search(now.begin(), now.end(), t,
                                          [](const Touch& x, const Touch& y) { return x.key < y.key; });
    if (!still && t.trigger) events.push_back({Kind::trigger_exit, t.a, t.b, {}, {}});
  }
  std::swap(touching, now);

  // The game may destroy, disable or create anything from here on.
  for (const Event& e : events) {
    switch (e.kind) {
      case Kind::trigger_enter:
        deliver_side(e.a, e.b, [&](Component& c) { c.on_trigger_enter(*e.b); });
        deliver_side(e.b, e.a, [&](Component& c) { c.on_trigger_enter(*e.a); });
        break;
      case Kind::trigger_exit:
        deliver_side(e.a, e.b, [&](Component& c) { c.on_trigger_exit(*e.b); });
        deliver_side(e.b, e.a, [&](Component& c) { c.on_trigger_exit(*e.a); });
        break;
      case Kind::collision: {
        deliver_side(e.a, e.b, [&](Component& c) {
          Collision col = e.for_a;
          col.rigid_body = e.b->attached_rigid_body();
          c.on_collision_enter(col);
        });
        deliver_side(e.b, e.a, [&](Component& c) {
          Collision col = e.for_b;
          col.rigid_body = e.a->attached_rigid_body();
          c.on_collision_enter(col);
        });
        break;
      }
    }
  }
}

}  // namespace engine
