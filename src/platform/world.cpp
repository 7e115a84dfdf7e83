#include "platform/world.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/prefs.h"
#include "platform/statics.h"
#include "platform/ticks.h"

namespace engine {

namespace {
// The world made last, not owned; null once that world is gone or a fresh run begins.
World* g_current = nullptr;

// At most this much game time is simulated by physics in one frame, so that a long
// stall does not snowball into ever longer frames.
constexpr double kMaxPhysicsPerFrame = 1.0 / 3.0;
}  // namespace

World::World(WorldConfig config) : config_(std::move(config)) {
#if defined(__GLIBC__)
  // Blocks of 128 KiB and more (a navigation mesh read from its cache, a scene's tables)
  // always get pages of their own. Left to itself the allocator raises that bar after the
  // first such block is freed; later ones then sit in the heap between small blocks that
  // outlive them, where the trim after a scene change cannot reach them.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  log_.set_echo(config_.echo_log);
  prefs_ = config_.profile.empty() ? Prefs::in_memory() : Prefs::open(config_.profile, log_);
  web_.set_headless(config_.headless);
  random_.reseed(config_.seed);
  g_current = this;
}

World::~World() {
  // Sequences, delayed calls and systems go first, while the objects still exist.
  scheduler_.clear();
  systems_.clear();
  system_index_.clear();
  // Teardown runs no moments: the run is over.
  for (auto& o : owned_) {
    // Everything is marked before the first object is freed.
    for (auto& c : o->components_) c->destroyed_ = true;
    o->destroyed_ = true;
  }
  roots_.clear();
  owned_.clear();
  graveyard_.clear();
  // A newer world may already have taken the place, and then it stays current.
  if (g_current == this) g_current = nullptr;
}

// The statics go back to their first values before the new world is constructed. The former world
// is only no longer current; whoever owns it still has to destroy it.
std::unique_ptr<World> World::fresh_run(WorldConfig config) {
  if (g_current) g_current = nullptr;
  StaticRegistry::reset_all();
  return std::make_unique<World>(std::move(config));
}

World* World::current() { return g_current; }

// ---------------------------------------------------------------------------
// Objects

Object& World::create(std::string name, Object* parent) {
  owned_.push_back(std::make_unique<Object>(*this, std::move(name)));
  Object& o = *owned_.back();
  o.owned_at_ = owned_.size() - 1;
  if (building_) built_.push_back(&o);
  if (parent && !parent->destroyed()) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
    parent->held_changed();
  } else {
    roots_.push_back(&o);
  }
  structure_changed();
  if (!building_) activate_new(o);
  return o;
}

void World::activate_new(Object& o) {
  o.in_scene_ = true;
  refresh_activity(o);
}

void World::add_root(Object& o) {
  roots_.push_back(&o);
  structure_changed();
  order_dirty_ = true;
}

void World::remove_root(Object& o) {
  std::erase(roots_, &o);
  structure_changed();
  order_dirty_ = true;
}

void World::build(const std::function<void()>& fn) {
  ++building_;
  fn();
  if (--building_ > 0) return;
  std::vector<Object*> made;
  made.swap(built_);
  std::erase_if(made, [](Object* o) { return o->destroyed_; });
  for (Object* o : made) o->in_scene_ = true;
  // Hierarchy order: walk down from each new object whose parent is not new. A mission's
  // scene is thousands of objects: look parents up in a sorted copy.
  std::vector<Object*> sorted = made;
  std::sort(sorted.begin(), sorted.end(), std::less<Object*>());
  for (Object* o : made) {
    if (o->destroyed_) continue;
    if (!o->parent_ || !std::binary_search(sorted.begin(), sorted.end(), o->parent_, std::less<Object*>()))
      refresh_activity(*o);
  }
}

void World::object_attached(Object& o, Component&) {
  structure_changed();
  o.held_changed();
  Component& c = *o.components_.back();
  if (c.moments_) order_dirty_ = true;
  if (!o.in_scene_) return;
  update_running(c);
}

void World::object_activity_changed(Object& o) {
  if (o.in_scene_) refresh_activity(o);
}

void World::refresh_activity(Object& o) {
  if (o.destroyed_) return;
  const bool parent_active = o.parent_ ? o.parent_->active_in_hierarchy_ : o.in_scene_;
  const bool now = o.in_scene_ && o.active_self_ && parent_active;
  if (now != o.active_in_hierarchy_) {
    o.active_in_hierarchy_ = now;
    if (has_moments(o)) order_dirty_ = true;  // the frame order holds only what is active
    if (!now)
      for (auto& c : o.components_) scheduler_.stop_all(c.get());
  }
  // Components may change the hierarchy from their moments: walk copies.
  const size_t n = o.components_.size();
  for (size_t i = 0; i < n && i < o.components_.size(); ++i) {
    if (o.destroyed_) return;
    update_running(*o.components_[i]);
  }
  const std::vector<Object*> kids = o.children_;
  for (Object* k : kids) {
    if (o.destroyed_) return;
    if (k->parent_ == &o) {
      k->in_scene_ = k->in_scene_ || o.in_scene_;
      refresh_activity(*k);
    }
  }
}

// Awake runs once, when the object is first active, even if the component is disabled. After that,
// enable and disable alternate as was_running_ changes.
void World::update_running(Component& c) {
  if (c.destroyed_) return;
  Object& o = *c.object_;
  if (!o.active_in_hierarchy_) {
    if (c.was_running_) {
      // Cleared before the call, so a moment that changes the activity again does not disable
      // twice.
      c.was_running_ = false;
      c.on_disable();
    }
    return;
  }
  if (!c.awoken_) {
    c.awoken_ = true;
    c.on_awake();
    // The awake moment itself may have destroyed the component or switched its object off.
    if (c.destroyed_ || !o.active_in_hierarchy_) return;
  }
  const bool now = c.enabled_;
  if (now == c.was_running_) return;
  c.was_running_ = now;
  if (now) {
    c.on_enable();
    // The flag keeps one entry in the queue: enabled, disabled and enabled again before the flush
    // still gives a single start.
    if (!c.started_ && !c.start_queued_ && !c.destroyed_) {
      c.start_queued_ = true;
      start_queue_.emplace_back(&c);
    }
  } else {
    c.on_disable();
  }
}

// Works in rounds until nothing is left, so components enabled by a start moment are started in
// the same flush.
void World::flush_starts() {
  while (!start_queue_.empty()) {
    std::vector<Ref<Component>> queue;
    queue.swap(start_queue_);
    for (auto& r : queue) {
      Component* c = r.get();
      if (!c) continue;
      // Cleared even when the start is skipped, or update_running would not queue it again.
      c->start_queued_ = false;
      if (c->started_ || !c->was_running_) continue;  // re-queued when enabled again
      c->started_ = true;
      c->on_start();
    }
  }
}

Object& World::clone_tree(const Object& t, Object* parent, detail::CloneContext& ctx) {
  owned_.push_back(std::make_unique<Object>(*this, t.name_));
  Object& o = *owned_.back();
  o.owned_at_ = owned_.size() - 1;
  if (building_) built_.push_back(&o);
  o.tag_ = t.tag_;
  o.layer_ = t.layer_;
  o.active_self_ = t.active_self_;
  o.local_position_ = t.local_position_;
  o.local_rotation_ = t.local_rotation_;
  o.local_scale_ = t.local_scale_;
  o.parent_ = parent;
  if (parent) parent->children_.push_back(&o);
  ctx.map.emplace(t.life().get(), o.life());
  for (const Object* k : t.children_)
    if (!k->destroyed_) clone_tree(*k, &o, ctx);
  return o;
}

Object& World::copy_of(const Object& templ, Object* parent) {
  detail::CloneContext ctx;
  Object& copy = clone_tree(templ, nullptr, ctx);
  copy.name_ = templ.name_ + "(Clone)";
  // Components second, so that references between any parts can be pointed into the copy.
  std::vector<std::pair<const Object*, Object*>> pairs;
  std::function<void(const Object&, Object&)> pair_up = [&](const Object& a, Object& b) {
    pairs.emplace_back(&a, &b);
    size_t j = 0;
    for (const Object* k : a.children_)
      if (!k->destroyed_) pair_up(*k, *b.children_[j++]);
  };
  pair_up(templ, copy);
  detail::CloneContext* prev = detail::CloneContext::current();
  detail::CloneContext::current() = &ctx;
  for (auto [from, to] : pairs)
    for (const auto& c : from->components_) {
      if (c->destroyed_) continue;
      auto dup = c->clone();
      if (dup->moments_) order_dirty_ = true;
      dup->object_ = to;
      ctx.map.emplace(c->life().get(), dup->life());
      to->components_.push_back(std::move(dup));
    }
  detail::CloneContext::current() = prev;
  for (detail::RefBase* r : ctx.pending) r->remap(ctx.map);
  if (parent && !parent->destroyed_) {
    copy.parent_ = parent;
    parent->children_.push_back(&copy);
    parent->held_changed();
  } else {
    roots_.push_back(&copy);
  }
  copy.moved();
  structure_changed();
  return copy;
}

Object& World::instantiate(const Object& templ, Object* parent) {
  Object& copy = copy_of(templ, parent);
  if (!building_) activate_new(copy);
  return copy;
}

Object& World::instantiate(const Object& templ, Vec3 position, Quat rotation, Object* parent) {
  // Placed before its set-up moments run: the copy is born there.
  Object& copy = copy_of(templ, parent);
  copy.set_position(position);
  copy.set_rotation(rotation);
  if (!building_) activate_new(copy);
  return copy;
}

void World::destroy(Object& o) {
  if (o.destroyed_) return;
  Object* parent = o.parent_;
  destroy_tree(o);
  if (parent) {
    std::erase(parent->children_, &o);
    parent->held_changed();
  } else {
    std::erase(roots_, &o);
  }
  o.parent_ = nullptr;
  o.moved();  // a destroyed object reads as a root where it stood locally
  structure_changed();
}

void World::destroy_tree(Object& o) {
  o.destroyed_ = true;
  reclaim_due_ = true;
  first_destroyed_ = objects_destroyed_ ? std::min(first_destroyed_, o.owned_at_) : o.owned_at_;
  objects_destroyed_ = true;
  const bool was_active = o.active_in_hierarchy_;
  o.active_in_hierarchy_ = false;
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.destroyed_) continue;
    if (c.was_running_ && was_active) {
      c.was_running_ = false;
      c.on_disable();
    }
    destroy_component(c);
  }
  const std::vector<Object*> kids = o.children_;
  for (Object* k : kids)
    if (!k->destroyed_) destroy_tree(*k);
  for (auto& s : systems_) s->object_destroyed(o);
  o.end_life();
}

void World::destroy_component(Component& c) {
  if (c.destroyed_) return;
  if (c.awoken_) c.on_destroy();
  c.destroyed_ = true;
  if (c.moments_) moments_destroyed_ = true;
  reclaim_due_ = true;
  if (c.object_) shed_.push_back(c.object_);
  scheduler_.stop_all(&c);
  scheduler_.cancel_invokes(&c);
  c.end_life();
}

void World::destroy(Component& c) {
  if (c.destroyed_) return;
  if (c.was_running_) {
    c.was_running_ = false;
    c.on_disable();
  }
  destroy_component(c);
  if (c.object_) c.object_->held_changed();
  structure_changed();
}

// Counts game time: 2 s at a time scale of 0.5 last 4 s of frame time. A time of zero or less is
// due at the next reclaim.
void World::destroy_after(Object& o, double seconds) {
  timed_destroys_.emplace_back(clocks_.game_ns + to_ticks(seconds), Ref<Object>(o));
}

// Marks the root because a scene load looks at roots only; the whole tree stays.
void World::keep_alive(Object& o) { o.root()->keep_alive_ = true; }

void World::reclaim() {
  // Pending timed destroys first, then memory of everything destroyed.
  if (!timed_destroys_.empty()) {
    auto due = std::stable_partition(timed_destroys_.begin(), timed_destroys_.end(),
                                     [&](const auto& p) { return p.first > clocks_.game_ns; });
    std::vector<std::pair<int64_t, Ref<Object>>> now(due, timed_destroys_.end());
    timed_destroys_.erase(due, timed_destroys_.end());
    for (auto& [at, ref] : now)
      if (Object* o = ref.get()) destroy(*o);
  }
  // Most frames destroy nothing: then there is nothing to walk. A mission holds thousands
  // of objects: only those that lost a component are looked at, and the whole list only
  // when an object went.
  if (!reclaim_due_) return;
  reclaim_due_ = false;
  // The frame order may point at components whose memory goes now.
  if (moments_destroyed_) order_dirty_ = true;
  moments_destroyed_ = false;
  for (Object* o : shed_) {
    if (o->destroyed_) continue;  // goes below, whole
    const size_t before = o->components_.size();
    std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    if (o->components_.size() != before) structure_changed();
  }
  shed_.clear();
  if (!objects_destroyed_) return;
  objects_destroyed_ = false;
  // The living keep their order, in place: a shell gone should not cost a copy of the list,
  // nor a look at the thousands of objects made before the first one that went.
  size_t kept = first_destroyed_;
  for (size_t i = first_destroyed_; i < owned_.size(); ++i) {
    if (owned_[i]->destroyed_) {
      graveyard_.push_back(std::move(owned_[i]));
    } else if (kept++ != i) {
      owned_[kept - 1] = std::move(owned_[i]);
      owned_[kept - 1]->owned_at_ = kept - 1;
    }
  }
  owned_.resize(kept);
  graveyard_.clear();
  structure_changed();
}

// Depth first, the first match wins; an inactive object hides everything below it.
Object* World::find_with_tag(std::string_view tag) const {
  Object* found = nullptr;
  std::function<bool(Object&)> walk = [&](Object& o) {
    if (!o.active_in_hierarchy_) return false;
    if (o.tag_ == tag) {
      found = &o;
      return true;
    }
    for (Object* k : o.children_)
      if (walk(*k)) return true;
    return false;
  };
  for (Object* r : roots_)
    if (walk(*r)) break;
  return found;
}

std::vector<Object*> World::find_all_with_tag(std::string_view tag) const {
  std::vector<Object*> out;
  for_each_object([&](Object& o) {
    if (o.active_in_hierarchy_ && o.tag_ == tag) out.push_back(&o);
  });
  return out;
}

// "/Menu/Play" looks for a root "Menu" and then for "Play" below it. If roots share a name, the
// next is tried when the rest is not found.
Object* World::find_path(std::string_view path) const {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (Object* r : roots_) {
    if (r->name_ != first) continue;
    if (slash == std::string_view::npos) return r;
    if (Object* o = r->find(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

// Visits inactive objects too. It walks the live lists, so fn must not add, remove or move
// objects.
void World::for_each_object(const std::function<void(Object&)>& fn) const {
  std::function<void(Object&)> walk = [&](Object& o) {
    fn(o);
    for (Object* k : o.children_) walk(*k);
  };
  for (Object* r : roots_) walk(*r);
}

const World::FrameOrder& World::ordered() {
  if (!order_dirty_) return order_;
  order_.frame.clear();
  order_.late_frame.clear();
  order_.physics_step.clear();
  for (Object* r : roots_) add_to_order(*r, order_);
  order_dirty_ = false;
  return order_;
}

bool World::has_moments(const Object& o) {
  for (const auto& c : o.components_)
    if (c->moments_) return true;
  return false;
}

// Components below an inactive object cannot run until it is active again, which makes the
// order anew; an idle mission keeps most of its scene inactive. Most components (shapes,
// texts, renderers) have none of these moments at all.
void World::add_to_order(const Object& o, FrameOrder& order) {
  if (!o.active_in_hierarchy_) return;
  for (const auto& c : o.components_) {
    if (c->moments_ & Component::kFrame) order.frame.push_back(c.get());
    if (c->moments_ & Component::kLateFrame) order.late_frame.push_back(c.get());
    if (c->moments_ & Component::kPhysicsStep) order.physics_step.push_back(c.get());
  }
  for (const Object* k : o.children_) add_to_order(*k, order);
}

// ---------------------------------------------------------------------------
// Frames

void World::set_fixed_delta_time(double seconds) {
  // Zero, negative, NaN or infinite values leave the old step in force.
  if (seconds > 0 && std::isfinite(seconds)) fixed_dt_ = seconds;
}

void World::step(double frame_seconds) {
  // A bad duration counts as zero, and the frame still runs.
  if (!(frame_seconds >= 0) || !std::isfinite(frame_seconds)) frame_seconds = 0;
  ++clocks_.frame;
  unscaled_dt_ = frame_seconds;
  dt_ = frame_seconds * time_scale_;
  clocks_.game_ns += to_ticks(dt_);
  clocks_.unscaled_ns += to_ticks(unscaled_dt_);
  ads_.set_clock(unscaled_time());
  input_.begin_frame();
  // Whatever was enabled since the last flush starts here, because the loops below skip components
  // that have not started.
  flush_starts();

  // 1. Physics steps due by the accumulated game time.
  const int64_t fixed_ns = to_ticks(fixed_dt_);
  // A stall of 2 s adds only a third of a second: with 0.02 s steps that is 16 steps, and the
  // remainder carries over. The game clock still advances in full.
  fixed_accum_ns_ += std::min(to_ticks(dt_), to_ticks(kMaxPhysicsPerFrame));
  // A step so short that it rounds to 0 ticks would otherwise loop forever.
  while (fixed_ns > 0 && fixed_accum_ns_ >= fixed_ns) {
    fixed_accum_ns_ -= fixed_ns;
    in_physics_ = true;
    const auto& list = ordered().physics_step;
    for (size_t i = 0, n = list.size(); i < n; ++i) {
      Component* c = list[i];
      // Tested at each turn, since an earlier component may have disabled or destroyed this one.
      if (c->was_running_ && c->started_ && !c->destroyed_) c->on_physics_step();
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->physics_step(fixed_dt_);
    in_physics_ = false;
  }

  // 2. Widget events.
  if (!ui_events_.empty()) {
    std::vector<std::function<void()>> events;
    // Events posted by these handlers go to the emptied queue and run in the next frame.
    events.swap(ui_events_);
    for (auto& e : events) e();
    // Lets components that a handler enabled take part in this frame's steps.
    flush_starts();
  }

  // 3. Frame steps, sequences and delayed calls, late frame steps.
  {
    const auto& list = ordered().frame;
    for (size_t i = 0, n = list.size(); i < n; ++i) {
      Component* c = list[i];
      if (c->was_running_ && c->started_ && !c->destroyed_) c->on_frame();
    }
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->frame_step(dt_);
  scheduler_.resume_due();
  scheduler_.run_due_invokes();
  {
    const auto& list = ordered().late_frame;
    for (size_t i = 0, n = list.size(); i < n; ++i) {
      Component* c = list[i];
      if (c->was_running_ && c->started_ && !c->destroyed_) c->on_late_frame();
    }
  }

  // 4. End of frame.
  if (pending_load_) {
    SceneEntry scene = std::move(*pending_load_);
    // Emptied before loading, so a load asked for by the scene's own builder waits for the next
    // frame instead of being lost.
    pending_load_.reset();
    do_load(scene);
  }
  // Comes last, as the loops above hold plain pointers to components.
  reclaim();
}

// ---------------------------------------------------------------------------
// Scenes

void World::register_scene(std::string name, int index, SceneBuilder builder) {
  // A new entry replaces those that share its name or its index: registering B at 1 removes both A
  // at 1 and B at 2.
  std::erase_if(scenes_, [&](const SceneEntry& s) { return s.name == name || s.index == index; });
  scenes_.push_back({std::move(name), index, std::move(builder)});
}

// Names come before numbers: "3" finds a scene of that name first, then the one with index 3. The
// whole key must be a number, so "3a" finds none by index.
const World::SceneEntry* World::scene_by(const std::string& key) const {
  for (const auto& s : scenes_)
    if (s.name == key) return &s;
  int index = 0;
  const char* end = key.data() + key.size();
  auto [p, ec] = std::from_chars(key.data(), end, index);
  if (ec == std::errc() && p == end && !key.empty())
    for (const auto& s : scenes_)
      if (s.index == index) return &s;
  return nullptr;
}

bool World::has_scene(const std::string& key) const { return scene_by(key) != nullptr; }

bool World::load_scene(const std::string& key) {
  const SceneEntry* s = scene_by(key);
  if (!s) {
    log_.write("scene: no scene '" + key + "'");
    return false;
  }
  // The last request before the end of the frame wins.
  pending_load_ = *s;
  return true;
}

bool World::load_scene(int index) { return load_scene(std::to_string(index)); }

bool World::load_scene_now(const std::string& key) {
  const SceneEntry* s = scene_by(key);
  if (!s) {
    log_.write("scene: no scene '" + key + "'");
    return false;
  }
  // A copy, because the load runs code that may register scenes and so move the entries.
  const SceneEntry copy = *s;
  pending_load_.reset();
  do_load(copy);
  return true;
}

void World::do_load(const SceneEntry& scene) {
  // A copy, since destroying a root takes it out of roots_.
  const std::vector<Object*> old = roots_;
  for (Object* r : old)
    if (!r->keep_alive_ && !r->destroyed_) destroy(*r);
  // The old scene's memory is freed before the new scene is built, so the two do not add up.
  reclaim();
  scene_name_ = scene.name;
  scene_index_ = scene.index;
  ++scene_loads_;
  // The builder can already read the new scene's name and index. Awake and enable moments run as
  // the build ends, then the systems are told, then the starts follow.
  build([&] { scene.builder(*this); });
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->scene_started();
  flush_starts();
  release_freed_memory();
}

void World::release_freed_memory() {
#if defined(__GLIBC__)
  // The allocator keeps freed pages for reuse; after a scene change those of the last
  // scene go back to the system, so that a long session does not hold the high-water mark
  // of its largest scene.
  malloc_trim(0);
#endif
}

}  // namespace engine
