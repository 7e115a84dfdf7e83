// Navigation: the mesh from the scene's static colliders, path queries, and the
// crowd that moves the agents every frame.
#include "platform/navigation/navigation_system.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/navigation/nav_build.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/object.h"
#include "platform/physics/collider.h"

namespace engine {

using nav_detail::NavMeshPtr;

namespace {

constexpr int kMaxPathPolys = 1024;
constexpr int kQueryNodes = 4096;
// A destination that moved less than this keeps the path already found.
constexpr float kReplanDistance = 0.25f;
// The object was moved by hand when it is this far from where the agent left it.
constexpr float kMovedByHand = 1e-3f;
// Updates in a row without a search queued, running or unread, after which the crowd's
// path queue holds none: a finished search keeps its place for three more updates.
constexpr int kQueueDrain = 4;

struct CrowdFree {
  void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct QueryFree {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

void copy_to(const Vec3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
Vec3 vec_of(const float* f) { return {f[0], f[1], f[2]}; }

void add_box(NavGeometry& g, const Object& o, Vec3 centre, Vec3 half) {
  Vec3 c[8];
  // The bits of i choose the signs: corner 5 is binary 101, so +x, -y, +z. Transforming each
  // corner carries the object's placement into the geometry.
  for (int i = 0; i < 8; ++i)
    c[i] = o.transform_point(
        centre + Vec3{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
  // Each face lists its corners in order round the edge, so the two triangles made below share the
  // diagonal from the first to the third. Their winding is free, since build_nav_mesh turns faces
  // upward.
  static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : faces) {
    g.add_triangle(c[f[0]], c[f[1]], c[f[2]]);
    g.add_triangle(c[f[0]], c[f[2]], c[f[3]]);
  }
}

void add_collider(NavGeometry& g, const Collider& c) {
  const Object& o = c.object();
  switch (c.shape()) {
    case ShapeKind::box:
      add_box(g, o, c.center(), c.size() * 0.5f);
      break;
    case ShapeKind::sphere:
      add_box(g, o, c.center(), Vec3::one() * c.radius());
      break;
    case ShapeKind::capsule: {
      Vec3 half = Vec3::one() * c.radius();
      const float along = std::max(c.height() * 0.5f, c.radius());
      (c.direction() == 0 ? half.x : c.direction() == 1 ? half.y : half.z) = along;
      add_box(g, o, c.center(), half);
      break;
    }
    case ShapeKind::mesh: {
      if (!c.mesh()) break;
      const auto& m = *c.mesh();
      for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const uint32_t a = m.indices[i], b = m.indices[i + 1], d = m.indices[i + 2];
        if (a >= m.vertices.size() || b >= m.vertices.size() || d >= m.vertices.size()) continue;
        g.add_triangle(o.transform_point(m.vertices[a] + c.center()),
                       o.transform_point(m.vertices[b] + c.center()),
                       o.transform_point(m.vertices[d] + c.center()));
      }
      break;
    }
    case ShapeKind::height_field: {
      if (!c.height_field()) break;
      const HeightField& hf = *c.height_field();
      if (hf.columns < 2 || hf.rows < 2 ||
          hf.heights.size() < static_cast<size_t>(hf.columns) * static_cast<size_t>(hf.rows))
        break;
      const uint32_t base = static_cast<uint32_t>(g.vertices.size());
      for (int z = 0; z < hf.rows; ++z)
        for (int x = 0; x < hf.columns; ++x)
          g.vertices.push_back(o.transform_point(c.center() + Vec3{static_cast<float>(x) * hf.cell_size.x,
                                                                   hf.sample(x, z) * hf.cell_size.y,
                                                                   static_cast<float>(z) * hf.cell_size.z}));
      const auto at = [&](int x, int z) {
        return base + static_cast<uint32_t>(z) * static_cast<uint32_t>(hf.columns) + static_cast<uint32_t>(x);
      };
      // Split as the collision shape splits each cell.
      for (int z = 0; z + 1 < hf.rows; ++z)
        for (int x = 0; x + 1 < hf.columns; ++x) {
          g.indices.insert(g.indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
          g.indices.insert(g.indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
        }
      break;
    }
  }
}

}  // namespace

// Each call appends three vertices of its own, so the indices are valid whatever the geometry
// already holds.
void NavGeometry::add_triangle(Vec3 a, Vec3 b, Vec3 c) {
  const uint32_t base = static_cast<uint32_t>(vertices.size());
  vertices.insert(vertices.end(), {a, b, c});
  indices.insert(indices.end(), {base, base + 1, base + 2});
}

// The crowd's agents byte for byte (with the path each one keeps), apart from the clock
// since each last asked for a path, which runs on at every update.
struct CrowdImage {
  std::vector<unsigned char> bytes;
  std::vector<float> clocks;

  // The slots are those of the crowd's agents, in an order kept from frame to frame.
  void take(dtCrowd& crowd, const std::vector<int>& slots) {
    bytes.clear();
    clocks.clear();
    for (int i : slots) {
      const dtCrowdAgent* ag = crowd.getAgent(i);
      append(&i, sizeof i);
      const size_t at = bytes.size();
      append(ag, sizeof *ag);
      const auto* base = reinterpret_cast<const unsigned char*>(ag);
      const auto* clock = reinterpret_cast<const unsigned char*>(&ag->targetReplanTime);
      std::memset(&bytes[at + static_cast<size_t>(clock - base)], 0, sizeof ag->targetReplanTime);
      append(ag->corridor.getPath(), sizeof(dtPolyRef) * static_cast<size_t>(ag->corridor.getPathCount()));
      clocks.push_back(ag->targetReplanTime);
    }
  }

 private:
  void append(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

struct NavigationSystem::Impl {
  // Ties an agent to its slot in the crowd; idx is -1 while it has none. written is where the
  // system last left the object, and request_at the destination last dealt with, both meaningful
  // only while their flags are set.
  struct AgentRec {
    NavMeshAgent* agent = nullptr;
    Ref<NavMeshAgent> ref;
    int idx = -1;
    Vec3 written{};
    bool written_valid = false;
    bool requested = false;
    Vec3 request_at{};
    dtCrowdAgentParams params{};
  };

  NavMeshPtr mesh;
  std::unique_ptr<dtNavMeshQuery, QueryFree> query;
  std::unique_ptr<dtCrowd, CrowdFree> crowd;
  dtQueryFilter filter;
  // Records are held by pointer so their addresses stay put when the vector grows; index keeps raw
  // pointers to them.
  std::vector<std::unique_ptr<AgentRec>> agents;
  std::unordered_map<const NavMeshAgent*, AgentRec*> index;

  // The crowd's slot of every agent placed on it, in the order of the agents.
  std::vector<int> slots;

  // A crowd at rest: every agent stands still with nowhere to go and the path queue is
  // empty. Its update then changes nothing but the agents' replan clocks, so once one
  // update showed that, the next ones only run the clocks on while nothing was asked of
  // the crowd in between.
  bool at_rest = false;
  bool skipped = false;  // the last frame's update was left out
  float rest_step = 0;
  CrowdImage rest_image;
  CrowdImage scratch;
  std::vector<int> clock_slots;  // agents whose replan clock runs
  // Searches handed to the path queue that may still hold a slot there, and the updates
  // since the queue last had one queued, running or unread.
  std::vector<dtPathQueueRef> searches;
  int quiet_updates = 0;

  void forget_rest() {
    at_rest = false;
    skipped = false;
    searches.clear();
    quiet_updates = 0;
  }

  // Every agent stands still with nowhere to go (or is off the mesh, where the crowd
  // leaves it alone), and the queue has let go of every search.
  bool resting(dtCrowd& c) const {
    if (quiet_updates < kQueueDrain) return false;
    for (int i : slots) {
      const dtCrowdAgent* ag = c.getAgent(i);
      if (ag->state == DT_CROWDAGENT_STATE_INVALID) continue;
      if (ag->state != DT_CROWDAGENT_STATE_WALKING || ag->targetState != DT_CROWDAGENT_TARGET_NONE)
        return false;
      if (ag->vel[0] != 0 || ag->vel[1] != 0 || ag->vel[2] != 0) return false;
    }
    return true;
  }

  void note_searches(dtCrowd& c) {
    bool busy = false;
    for (int i : slots) {
      const dtCrowdAgent* ag = c.getAgent(i);
      // A search that fails in the update that started it leaves its agent requesting
      // again and its slot taken, unseen.
      busy = busy || ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
             ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
             ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
      const dtPathQueueRef s = ag->targetPathqRef;
      if (s != DT_PATHQ_INVALID && std::find(searches.begin(), searches.end(), s) == searches.end())
        searches.push_back(s);
    }
    // One that reads failed is either gone or finished and waiting to be dropped.
    const dtPathQueue& queue = *c.getPathQueue();
    std::erase_if(searches, [&](dtPathQueueRef s) { return dtStatusFailed(queue.getRequestStatus(s)); });
    busy = busy || !searches.empty();
    quiet_updates = busy ? 0 : std::min(quiet_updates + 1, kQueueDrain);
  }

  void update_crowd(float dt, bool may_skip) {
    dtCrowd& c = *crowd;
    if (at_rest && may_skip && dt == rest_step) {
      scratch.take(c, slots);
      if (scratch.bytes == rest_image.bytes) {
        for (int i : clock_slots) c.getEditableAgent(i)->targetReplanTime += dt;
        skipped = true;
        return;
      }
    }
    at_rest = false;
    const bool watch = resting(c);
    if (watch) rest_image.take(c, slots);
    c.update(dt, nullptr);
    note_searches(c);
    if (!watch) return;
    scratch.take(c, slots);
    if (scratch.bytes != rest_image.bytes) return;
    clock_slots.clear();
    for (size_t k = 0; k < slots.size(); ++k) {
      const int i = slots[k];
      const float before = rest_image.clocks[k], after = scratch.clocks[k];
      if (after == before) continue;
      if (!(after == before + dt)) return;
      clock_slots.push_back(i);
    }
    at_rest = true;
    rest_step = dt;
  }

  bool nearest(Vec3 p, Vec3 half, dtPolyRef& ref, Vec3& on_mesh) const {
    if (!query) return false;
    float pos[3], ext[3], out[3];
    copy_to(p, pos);
    copy_to(half, ext);
    ref = 0;
    // The search succeeds with a zero reference when the box holds no polygon, so both have to be
    // checked.
    if (dtStatusFailed(query->findNearestPoly(pos, ext, &filter, &ref, out)) || !ref) return false;
    on_mesh = vec_of(out);
    return true;
  }

  // The last destination put on the mesh: chasers after the same tank all ask for its
  // spot in the same frame.
  struct DestinationOnMesh {
    bool valid = false;
    Vec3 asked{};
    bool found = false;
    dtPolyRef ref = 0;
    Vec3 at{};
  } last_destination;

  bool destination_on_mesh(Vec3 destination, dtPolyRef& ref, Vec3& at) {
    DestinationOnMesh& d = last_destination;
    if (!d.valid || !same_bits(d.asked, destination)) {
      d.found = nearest(destination, {10, 20, 10}, d.ref, d.at);
      d.asked = destination;
      d.valid = true;
    }
    ref = d.ref;
    at = d.at;
    return d.found;
  }

  dtCrowdAgentParams params_of(const NavMeshAgent& a, float max_radius) const {
    dtCrowdAgentParams p{};
    // The crowd was initialised for max_radius, so no agent may be larger. The ranges below scale
    // with the clamped radius: 0.5 gives 6 and 15.
    p.radius = std::clamp(a.radius, 0.01f, max_radius);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.f);
    p.maxSpeed = std::max(a.speed, 0.f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
  }

  // Only the four values taken straight from the agent are compared; the rest are constant or
  // follow from the radius.
  static bool same(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed;
  }

  // Takes the agent out of the crowd but keeps its record, so the next frame_step places it again
  // from the object's position.
  void drop(AgentRec& r) {
    if (crowd && r.idx >= 0) crowd->removeAgent(r.idx);
    r.idx = -1;
    r.requested = false;
    r.written_valid = false;
  }

  bool place(AgentRec& r, Vec3 at, float max_radius) {
    if (!crowd) return false;
    float pos[3];
    copy_to(at, pos);
    r.params = params_of(*r.agent, max_radius);
    r.idx = crowd->addAgent(pos, &r.params);
    r.requested = false;
    // addAgent returns -1 when every slot is taken. A slot alone does not mean the agent stands on
    // the mesh; frame_step checks its state for that.
    return r.idx >= 0;
  }

  // Distance along the corners still ahead, then straight on to the target.
  float remaining(const dtCrowdAgent& ag) const {
    Vec3 at = vec_of(ag.npos);
    float d = 0;
    for (int i = 0; i < ag.ncorners; ++i) {
      const Vec3 c = vec_of(&ag.cornerVerts[i * 3]);
      d += distance(at, c);
      at = c;
      if (ag.cornerFlags[i] & DT_STRAIGHTPATH_END) return d;
    }
    // The crowd keeps only the next few corners, so on a long path the last stretch is a straight
    // line and the result can be too short.
    return d + distance(at, vec_of(ag.targetPos));
  }
};

NavigationSystem::NavigationSystem(World& world) : System(world), impl_(std::make_unique<Impl>()) {
  impl_->filter.setIncludeFlags(0xffff);
  impl_->filter.setExcludeFlags(0);
}

NavigationSystem::~NavigationSystem() = default;

NavGeometry NavigationSystem::static_geometry(const World& world) {
  NavGeometry g;
  for (const Collider* c : world.find_all<Collider>()) {
    if (!c->running() || c->is_trigger() || c->attached_rigid_body()) continue;
    if (c->object().get_in_parent<NavMeshAgent>()) continue;
    add_collider(g, *c);
  }
  return g;
}

bool NavigationSystem::build() { return build(static_geometry(world_)); }

bool NavigationSystem::build(const NavGeometry& geometry) {
  Impl& im = *impl_;
  ++mesh_version_;
  for (auto& r : im.agents) im.drop(*r);
  im.forget_rest();
  im.last_destination.valid = false;
  im.crowd.reset();
  im.query.reset();
  im.mesh = nav_detail::build_nav_mesh(geometry, settings_, world_.log());
  if (!im.mesh) return false;
  im.query.reset(dtAllocNavMeshQuery());
  if (!im.query || dtStatusFailed(im.query->init(im.mesh.get(), kQueryNodes))) {
    im.query.reset();
    im.mesh.reset();
    return false;
  }
  im.crowd.reset(dtAllocCrowd());
  if (!im.crowd ||
      !im.crowd->init(std::max(settings_.max_agents, 1), settings_.max_agent_radius, im.mesh.get())) {
    im.crowd.reset();
    return true;  // paths still work
  }
  dtObstacleAvoidanceParams avoid = *im.crowd->getObstacleAvoidanceParams(0);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 2;
  im.crowd->setObstacleAvoidanceParams(0, &avoid);
  return true;
}

bool NavigationSystem::has_mesh() const { return impl_->mesh != nullptr; }

size_t NavigationSystem::tile_count() const {
  if (!impl_->mesh) return 0;
  const dtNavMesh& m = *impl_->mesh;
  size_t n = 0;
  // getMaxTiles is the capacity, a power of two, so 12 tiles may sit in 16 slots; only a slot with
  // a header holds a tile.
  for (int i = 0; i < m.getMaxTiles(); ++i)
    if (const dtMeshTile* t = m.getTile(i); t && t->header) ++n;
  return n;
}

// Snaps both ends to the mesh, finds the chain of polygons between them and pulls it straight into
// corners. On failure corners is left empty. A route that only comes close also returns true, so
// its last corner may lie short of the goal.
bool NavigationSystem::find_path(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  const Impl& im = *impl_;
  corners.clear();
  const Vec3 half{4, 8, 4};
  dtPolyRef start = 0, end = 0;
  Vec3 a, b;
  if (!im.nearest(from, half, start, a) || !im.nearest(to, half, end, b)) return false;
  dtPolyRef polys[kMaxPathPolys];
  int npolys = 0;
  float pa[3], pb[3];
  copy_to(a, pa);
  copy_to(b, pb);
  if (dtStatusFailed(im.query->findPath(start, end, pa, pb, &im.filter, polys, &npolys, kMaxPathPolys)) ||
      npolys == 0)
    return false;
  // A path that stops short of the end polygon only comes close.
  if (polys[npolys - 1] != end) {
    float closest[3];
    if (dtStatusSucceed(im.query->closestPointOnPoly(polys[npolys - 1], pb, closest, nullptr)))
      dtVcopy(pb, closest);
  }
  float straight[kMaxPathPolys * 3];
  int n = 0;
  if (dtStatusFailed(
          im.query->findStraightPath(pa, pb, polys, npolys, straight, nullptr, nullptr, &n, kMaxPathPolys)))
    return false;
  for (int i = 0; i < n; ++i) corners.push_back(vec_of(&straight[i * 3]));
  return !corners.empty();
}

bool NavigationSystem::sample_position(Vec3 point, float reach, Vec3& on_mesh) const {
  dtPolyRef ref = 0;
  const float r = std::max(reach, 0.01f);
  if (!impl_->nearest(point, {r, r, r}, ref, on_mesh)) return false;
  // The search covers a box, whose corners lie beyond reach: with reach 10, a mesh point 8 away in
  // both x and z is inside the box but 11.3 off, and is refused. on_mesh has been written by then.
  return distance(point, on_mesh) <= r;
}

// Only makes the record, and attaching twice changes nothing; the agent enters the crowd at the
// next frame_step.
void NavigationSystem::attach(NavMeshAgent& agent) {
  if (impl_->index.count(&agent)) return;
  auto rec = std::make_unique<Impl::AgentRec>();
  rec->agent = &agent;
  rec->ref = Ref<NavMeshAgent>(agent);
  impl_->index.emplace(&agent, rec.get());
  impl_->agents.push_back(std::move(rec));
}

void NavigationSystem::detach(NavMeshAgent& agent) {
  auto it = impl_->index.find(&agent);
  if (it == impl_->index.end()) return;
  Impl::AgentRec* rec = it->second;
  // The slot is given up first, while the record still knows its number; erasing from agents then
  // destroys the record.
  impl_->drop(*rec);
  impl_->index.erase(it);
  std::erase_if(impl_->agents, [&](const auto& p) { return p.get() == rec; });
}

bool NavigationSystem::warp(NavMeshAgent& agent, Vec3 position) {
  Impl& im = *impl_;
  auto it = im.index.find(&agent);
  dtPolyRef ref = 0;
  Vec3 on_mesh;
  if (!im.nearest(position, {agent.radius * 2 + 1, agent.height * 2, agent.radius * 2 + 1}, ref, on_mesh))
    return false;
  Object& o = agent.object();
  o.set_position(on_mesh + Vec3::up() * agent.base_offset);
  // An agent that is not attached has just its object moved, which counts as success.
  if (it == im.index.end()) return true;
  Impl::AgentRec& r = *it->second;
  im.drop(r);
  // The object has already been moved here, even when the crowd has no slot and the result is
  // false.
  if (!im.place(r, on_mesh, settings_.max_agent_radius)) return false;
  // Without this the next frame_step could not tell this position from a later move by hand. The
  // new slot has no target, so the path is requested again there.
  r.written = o.position();
  r.written_valid = true;
  agent.destination_dirty_ = true;
  return true;
}

bool NavigationSystem::crowd_at_rest() const { return impl_->skipped; }

void NavigationSystem::scene_started() { build(); }

void NavigationSystem::frame_step(double step) {
  Impl& im = *impl_;
  const float dt = static_cast<float>(step);
  if (!im.crowd) {
    for (auto& r : im.agents) {
      r->agent->on_mesh_ = false;
      r->agent->velocity_ = {};
    }
    return;
  }
  // Before the crowd moves: new agents, hand moves, changed settings and destinations.
  for (auto& rp : im.agents) {
    Impl::AgentRec& r = *rp;
    NavMeshAgent& a = *r.agent;
    Object& o = a.object();
    const Vec3 feet = o.position() - Vec3::up() * a.base_offset;
    if (r.idx >= 0 && r.written_valid && distance(o.position(), r.written) > kMovedByHand) im.drop(r);
    if (r.idx < 0) {
      if (!im.place(r, feet, settings_.max_agent_radius)) continue;
      a.destination_dirty_ = true;
    }
    const dtCrowdAgentParams p = im.params_of(a, settings_.max_agent_radius);
    if (!Impl::same(p, r.params)) {
      r.params = p;
      im.crowd->updateAgentParameters(r.idx, &r.params);
    }
    const dtCrowdAgent* ag = im.crowd->getAgent(r.idx);
    a.on_mesh_ = ag && ag->active && ag->state != DT_CROWDAGENT_STATE_INVALID;
    if (!a.on_mesh_) continue;
    if (!a.has_destination_ || a.is_stopped) {
      if (r.requested) im.crowd->resetMoveTarget(r.idx);
      r.requested = false;
      if (!a.has_destination_) a.remaining_ = 0;
      continue;
    }
    const bool moved = !r.requested || distance(a.destination_, r.request_at) > kReplanDistance;
    if (!moved && !a.destination_dirty_) continue;
    a.destination_dirty_ = false;
    if (!moved) continue;
    const Vec3 here = vec_of(ag->npos);
    if (distance(here, a.destination_) <= a.stopping_distance) {
      // Already close enough: hold here without searching.
      if (r.requested) im.crowd->resetMoveTarget(r.idx);
      r.requested = true;
      r.request_at = a.destination_;
      a.arrived_ = true;
      a.remaining_ = distance(here, a.destination_);
      continue;
    }
    dtPolyRef ref = 0;
    Vec3 target;
    if (!im.destination_on_mesh(a.destination_, ref, target)) continue;
    float tp[3];
    copy_to(target, tp);
    if (im.crowd->requestMoveTarget(r.idx, ref, tp)) {
      r.requested = true;
      r.request_at = a.destination_;
      a.arrived_ = false;
    }
  }

  // A crowd with nobody in it has nothing to move (its update walks every slot it has).
  im.slots.clear();
  for (const auto& r : im.agents)
    if (r->idx >= 0) im.slots.push_back(r->idx);
  const bool anyone = !im.slots.empty();
  im.skipped = false;
  if (dt > 0 && anyone) im.update_crowd(dt, settings_.skip_crowd_at_rest);

  // After: objects follow their agents.
  for (auto& rp : im.agents) {
    Impl::AgentRec& r = *rp;
    if (r.idx < 0) continue;
    NavMeshAgent& a = *r.agent;
    const dtCrowdAgent* ag = im.crowd->getAgent(r.idx);
    if (!ag || !ag->active || ag->state == DT_CROWDAGENT_STATE_INVALID) {
      a.velocity_ = {};
      continue;
    }
    Object& o = a.object();
    // An agent standing still leaves its object (and what hangs below it) as it is.
    const Vec3 at = vec_of(ag->npos) + Vec3::up() * a.base_offset;
    if (!(at == o.position())) o.set_position(at);
    a.velocity_ = vec_of(ag->vel);
    const Vec3 flat{a.velocity_.x, 0, a.velocity_.z};
    if (a.update_rotation && flat.length() > 0.05f && dt > 0)
      o.set_rotation(
          rotate_towards(o.rotation(), Quat::look_rotation(flat), std::max(a.angular_speed, 0.f) * dt));
    r.written = o.position();
    r.written_valid = true;
    if (r.requested && !a.arrived_ && a.has_destination_) {
      const bool planning = ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                            ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                            ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
      a.remaining_ = planning ? distance(vec_of(ag->npos), a.destination_) : im.remaining(*ag);
      if (!planning && ag->targetState == DT_CROWDAGENT_TARGET_VALID && !ag->partial &&
          a.remaining_ <= std::max(a.stopping_distance, 0.05f)) {
        im.crowd->resetMoveTarget(r.idx);
        a.arrived_ = true;
      }
    }
  }
}

}  // namespace engine
