/*
 * Reads a mission's JSON file into a MissionLayout and refuses a file that breaks the rules, with
 * a MissionDataError that names the file and the field. MissionLayoutFor loads a mission on first
 * use and keeps it; LoadMissionLayout does the reading through Reader, which carries the field's
 * path along. Order matters: the terrain gives the bounds that later positions are tested against,
 * the enemy list gives the count that target numbers are tested against, and the trees are grown
 * last. They come from the terrain's seed, so the same file gives the same woods.
 */
#include "content/MissionLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "mission/MissionLists.h"
#include "platform/config.h"

namespace {

using engine::ConfigNode;
using engine::Vec2;
using engine::Vec3;

// Walks a mission file, naming each field it reads so that a complaint says where.
class Reader {
 public:
  // Keeps the file path by reference, so the path must outlive this Reader and those made from it
  // by field or list. LoadMissionLayout's parameter does so for the whole load.
  Reader(const std::filesystem::path& file, ConfigNode node, std::string where = {})
      : file_(file), node_(std::move(node)), where_(std::move(where)) {}

  // Builds the message as file, place and complaint, such as "mission03.json: enemies[2].heading:
  // is not a number". The empty place of the root reads as "the file". It never returns, so
  // callers need no return after it.
  [[noreturn]] void fail(const std::string& what) const {
    throw MissionDataError(file_.string() + ": " + (where_.empty() ? std::string("the file") : where_) +
                           ": " + what);
  }

  // Asking for an absent key is no error here. It gives a Reader whose missing() is true, and the
  // complaint, if one is due, comes from the getter called on it; number_or, optional_list and the
  // like rely on that.
  Reader field(std::string_view key) const {
    return Reader(file_, node_[key], where_.empty() ? std::string(key) : where_ + "." + std::string(key));
  }
  bool has(std::string_view key) const { return node_.has(key); }
  bool missing() const { return node_.missing(); }

  // An empty list passes; callers that need an entry test for it themselves.
  std::vector<Reader> list() const {
    if (!node_.is_array()) fail(node_.missing() ? "missing (a list is needed)" : "is not a list");
    std::vector<Reader> out;
    const auto items = node_.items();
    for (size_t i = 0; i < items.size(); ++i)
      out.emplace_back(file_, items[i], where_ + "[" + std::to_string(i) + "]");
    return out;
  }
  // A list that may be left out.
  std::vector<Reader> optional_list() const { return missing() ? std::vector<Reader>{} : list(); }

  float number() const {
    const auto v = node_.number();
    if (!v) fail(node_.missing() ? "missing (a number is needed)" : "is not a number");
    return static_cast<float>(*v);
  }
  // Only an absent field takes the fallback. One that is present but of the wrong type still
  // fails, so a slip in the file is not quietly replaced by the default.
  float number_or(float fallback) const { return missing() ? fallback : number(); }
  float positive() const {
    const float v = number();
    // Written as not above 0, rather than at most 0, so that a NaN fails too.
    if (!(v > 0)) fail("must be above 0");
    return v;
  }
  int whole() const {
    const auto v = node_.whole_number();
    if (!v) fail(node_.missing() ? "missing (a whole number is needed)" : "is not a whole number");
    return *v;
  }
  bool flag_or(bool fallback) const {
    if (missing()) return fallback;
    const auto v = node_.boolean();
    if (!v) fail("is not true or false");
    return *v;
  }
  std::string text() const {
    const auto v = node_.text();
    if (!v) fail(node_.missing() ? "missing (a text is needed)" : "is not a text");
    return *v;
  }
  std::string text_or(std::string fallback) const { return missing() ? fallback : text(); }

  // The second number is the ground's z, which the layout keeps in Vec2's y.
  Vec2 point() const {
    const auto parts = list();
    if (parts.size() != 2) fail("needs two numbers, [x, z]");
    return {parts[0].number(), parts[1].number()};
  }
  Vec2 extent() const {
    const auto parts = list();
    if (parts.size() != 2) fail("needs two numbers, [width, depth]");
    return {parts[0].positive(), parts[1].positive()};
  }
  Vec3 box() const {
    const auto parts = list();
    if (parts.size() != 3) fail("needs three numbers, [width, height, depth]");
    return {parts[0].positive(), parts[1].positive(), parts[2].positive()};
  }

  // Compares names exactly and lists the allowed ones on failure, such as "car" is none of tank,
  // heavy, gun. The table's order decides only the order in that message.
  template <class E, size_t N>
  E choice(const std::array<std::pair<const char*, E>, N>& names) const {
    const std::string name = text();
    for (const auto& [n, value] : names)
      if (name == n) return value;
    std::string known;
    for (const auto& [n, value] : names) known += std::string(known.empty() ? "" : ", ") + n;
    fail("\"" + name + "\" is none of " + known);
  }

 private:
  const std::filesystem::path& file_;
  ConfigNode node_;
  std::string where_;
};

constexpr std::array<std::pair<const char*, TerrainFeature::Kind>, 4> kFeatureKinds = {{
    {"hill", TerrainFeature::Kind::Hill},
    {"valley", TerrainFeature::Kind::Valley},
    {"ridge", TerrainFeature::Kind::Ridge},
    {"plateau", TerrainFeature::Kind::Plateau},
}};
constexpr std::array<std::pair<const char*, EnemyKind>, 3> kEnemyKinds = {{
    {"tank", EnemyKind::Tank},
    {"heavy", EnemyKind::Heavy},
    {"gun", EnemyKind::Gun},
}};
constexpr std::array<std::pair<const char*, EnemyRole>, 3> kRoles = {{
    {"line", EnemyRole::Line},
    {"defender", EnemyRole::Defender},
    {"wave", EnemyRole::Wave},
}};
// Sized by the enum's Count, as are the two tables below. A new value there needs a row here, or
// the table ends in a null name that choice would read.
constexpr std::array<std::pair<const char*, int>, WayArrow::Count> kArrows = {{
    {"FinishNear", WayArrow::FinishNear},
    {"FinishFar", WayArrow::FinishFar},
    {"FiringPointNear", WayArrow::FiringPointNear},
    {"FiringPointFar", WayArrow::FiringPointFar},
}};
constexpr std::array<std::pair<const char*, int>, SmokeMarker::Count> kMarkers = {{
    {"Finish", SmokeMarker::Finish},
    {"FiringPoint", SmokeMarker::FiringPoint},
    {"LastTarget", SmokeMarker::LastTarget},
    {"Outpost", SmokeMarker::Outpost},
}};
constexpr std::array<std::pair<const char*, int>, PracticeTarget::Count> kPractice = {{
    {"FirstShot", PracticeTarget::FirstShot},
    {"LastShot", PracticeTarget::LastShot},
    {"Outpost", PracticeTarget::Outpost},
}};
constexpr std::array<std::pair<const char*, Prop::Kind>, 2> kPropKinds = {{
    {"radar", Prop::Kind::Radar},
    {"depot", Prop::Kind::Depot},
}};
constexpr std::array<std::pair<const char*, ObstacleKind>, 5> kObstacleKinds = {{
    {"building", ObstacleKind::Building},
    {"rock", ObstacleKind::Rock},
    {"wall", ObstacleKind::Wall},
    {"wreck", ObstacleKind::Wreck},
    {"tree", ObstacleKind::Tree},
}};

// Everything but the boundary walls stands this far inside the play area's edges.
constexpr float kEdgeClearance = 8;

// The play area on the ground, with z in the y fields. inside() shrinks it by the margin on all
// sides and counts the remaining edge as in: from 0 to 400 with a margin of 8, both 8 and 392
// pass.
struct Bounds {
  Vec2 lo, hi;
  bool inside(Vec2 p, float margin) const {
    return p.x >= lo.x + margin && p.x <= hi.x - margin && p.y >= lo.y + margin && p.y <= hi.y - margin;
  }
};

// Reads a position and holds it to the play area in one step. The message shows the numbers as
// read, so the place can be found in the file.
Vec2 point_inside(const Reader& r, const Bounds& b) {
  const Vec2 p = r.point();
  if (!b.inside(p, kEdgeClearance)) {
    char at[64];
    std::snprintf(at, sizeof at, "[%g, %g]", static_cast<double>(p.x), static_cast<double>(p.y));
    r.fail(std::string(at) + " lies outside the play area (or on its edge)");
  }
  return p;
}

// Only the centre is tested against the play area; the size just has to be above 0.
Area area(const Reader& r, const Bounds& b) {
  return {point_inside(r.field("at"), b), r.field("size").extent()};
}

// Runs before any bounds exist, so the corner and the features' points are read without a bounds
// test. A hill may have its centre outside the play area.
TerrainShape terrain(const Reader& r) {
  TerrainShape t;
  t.corner = r.field("corner").point();
  t.size = r.field("size").extent();
  t.cell = r.field("cell").positive();
  const int seed = r.field("seed").whole();
  // Tested before the cast below, which would wrap a negative seed into a large number.
  if (seed < 0) r.field("seed").fail("must be 0 or more");
  t.seed = static_cast<unsigned>(seed);
  t.roughness = r.field("roughness").number_or(1.f);
  if (t.roughness < 0) r.field("roughness").fail("must be 0 or more");
  t.max_grade = r.field("max_grade").number_or(0.45f);
  if (!(t.max_grade > 0 && t.max_grade <= 1)) r.field("max_grade").fail("must be above 0 and at most 1");
  // The cell count per side is size over cell: 400 with a cell of 2 gives 200 and passes, while a
  // cell of 100 gives 4 and fails.
  if (t.size.x / t.cell < 8 || t.size.y / t.cell < 8 || t.size.x / t.cell > 1024 || t.size.y / t.cell > 1024)
    r.field("cell").fail("must divide the size into 8 to 1024 cells each way");
  for (const Reader& f : r.field("features").optional_list()) {
    TerrainFeature feature;
    feature.kind = f.field("kind").choice(kFeatureKinds);
    feature.at = f.field("at").point();
    if (feature.kind == TerrainFeature::Kind::Ridge) feature.to = f.field("to").point();
    feature.radius = f.field("radius").positive();
    // A valley states its depth, a positive number stored in height like the others, so the kind
    // alone tells down from up.
    feature.height = f.field(feature.kind == TerrainFeature::Kind::Valley ? "depth" : "height").positive();
    t.features.push_back(feature);
  }
  return t;
}

// Target numbers in the file count from 1. 0 gets through only where the caller allows it, as
// ambushes do and zones do not. With 6 enemies, 1 to 6 pass and 7 fails.
int target_number(const Reader& r, size_t targets, bool group_allowed) {
  const int n = r.whole();
  if (n == 0 && group_allowed) return 0;
  if (n < 1 || static_cast<size_t>(n) > targets)
    r.fail("target " + std::to_string(n) + " is not in the enemy list (1 to " + std::to_string(targets) +
           ")");
  return n;
}

void enemies(const Reader& r, MissionLayout& m, const Bounds& b) {
  const auto list = r.field("enemies").list();
  if (list.empty()) r.field("enemies").fail("a mission needs at least one target");
  // Turns true at the first defender or wave and stays so. Line, wave, defender passes, while
  // line, wave, line fails at the third entry. A role left out counts as line and is held to the
  // same order.
  bool waiting_seen = false;
  for (const Reader& e : list) {
    EnemyPlacement p;
    p.kind = e.field("kind").choice(kEnemyKinds);
    p.at = point_inside(e.field("at"), b);
    // Read only when present; otherwise the heading stays as EnemyPlacement sets it.
    if (e.has("heading")) p.heading = e.field("heading").number();
    p.chase = e.field("chase").flag_or(false);
    if (p.chase && p.kind == EnemyKind::Gun) e.field("chase").fail("a gun position cannot chase");
    p.role = e.has("role") ? e.field("role").choice(kRoles) : EnemyRole::Line;
    if (e.has("practice")) p.practice = e.field("practice").choice(kPractice);
    // The group's waiting targets are called by their place at its end.
    if (p.role == EnemyRole::Line && waiting_seen)
      e.field("role").fail("defenders and waves come after every target of the line");
    waiting_seen = waiting_seen || p.role != EnemyRole::Line;
    m.enemies.push_back(p);
  }
}

// Finds the nearest point by projecting p on the line and clamping to the segment's ends. From (0,
// 0) to (10, 0), the point (13, 4) projects to 1.3, is clamped to 1 and lies 5 from that end. Two
// equal waypoints give no direction, so t is 0 and the distance is to that one point.
float distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a, ap = p - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
  return (p - (a + ab * t)).length();
}

// Here the margin widens the area, unlike Bounds::inside, where it narrows it. The area's sides
// are taken as parallel to the axes.
bool inside(const Area& a, Vec2 p, float margin) {
  return std::abs(p.x - a.at.x) < a.size.x * 0.5f + margin &&
         std::abs(p.y - a.at.y) < a.size.y * 0.5f + margin;
}

// Room a tree leaves round what the battle needs.
constexpr float kClearOfStart = 24, kClearOfEnemy = 14, kClearOfObstacle = 6, kClearOfRoad = 12;
constexpr float kClearOfZone = 4;

// Tests one spot against what the layout holds so far, so each thing the trees must avoid has to
// be loaded before the first grow. A new kind of thing needs its own test here.
bool clear_for_tree(const MissionLayout& m, Vec2 p) {
  if ((p - m.start).length() < kClearOfStart) return false;
  for (const EnemyPlacement& e : m.enemies)
    if ((p - e.at).length() < kClearOfEnemy) return false;
  // Keeps clear by half the longer side plus 6, whatever the heading. The list also holds trees
  // grown before, so a tree of spread 6 keeps the next one 9 away.
  for (const Obstacle& o : m.obstacles)
    if ((p - o.at).length() < std::max(o.size.x, o.size.z) * 0.5f + kClearOfObstacle) return false;
  if (m.convoy)
    for (size_t i = 0; i + 1 < m.convoy->route.size(); ++i)
      if (distance_to_segment(p, m.convoy->route[i], m.convoy->route[i + 1]) < kClearOfRoad) return false;
  if (m.castle && inside(m.castle->area, p, 10)) return false;
  if (m.completion_zone && inside(*m.completion_zone, p, kClearOfZone)) return false;
  if (m.lesson) {
    for (const auto* spots : {&m.lesson->arrows, &m.lesson->markers})
      for (const LessonSpot& s : *spots)
        if ((p - s.at).length() < kClearOfEnemy) return false;
    if (m.lesson->finish && (p - *m.lesson->finish).length() < kClearOfEnemy) return false;
  }
  for (const Prop& prop : m.props)
    if ((p - prop.at).length() < kClearOfEnemy ||
        (prop.kind == Prop::Kind::Depot && (p - prop.crane).length() < kClearOfEnemy))
      return false;
  return true;
}

// Trees of a stand at places the seed picks, in the same order every time.
void grow(MissionLayout& m, const Woods& w, size_t stand) {
  // Mixes the seed with the stand's index so that stands draw different numbers. With seed 0 and
  // stand 0 the added 1 gives a start of 1; from a start of 0 the shifts below would yield 0
  // forever.
  uint32_t state = m.terrain.seed * 2654435761u + static_cast<uint32_t>(stand) * 40503u + 1u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Takes the low 24 bits, which a float holds exactly, and divides by 2 to the 24th, so the
    // result is at least 0 and always below 1.
    return static_cast<float>(state & 0xffffffu) / static_cast<float>(0x1000000);
  };
  const Bounds b{m.terrain.corner, m.terrain.corner + m.terrain.size};
  int grown = 0;
  // Allows 12 tries per tree wanted, 120 for 10 trees. A crowded stand ends with fewer trees than
  // the file asks for instead of looping without end.
  for (int tries = 0; grown < w.trees && tries < w.trees * 12; ++tries) {
    // The square root spreads the trees evenly over the disc. A draw of 0.25 gives half the
    // radius, and that inner circle holds just a quarter of the ground; without the root the trees
    // would crowd at the centre.
    const float a = next() * 6.2831853f, r = std::sqrt(next()) * w.radius;
    const Vec2 p{w.at.x + std::cos(a) * r, w.at.y + std::sin(a) * r};
    // Drawn before the spot is tested, so each try uses up four numbers whether it succeeds or
    // not. Height runs from 7 to about 12, spread from 4 to about 7. Adding or moving a draw would
    // shift the trees that follow.
    const float height = 7 + next() * 5, spread = 4 + next() * 3;
    if (!b.inside(p, kEdgeClearance) || !clear_for_tree(m, p)) continue;
    m.obstacles.push_back({ObstacleKind::Tree, p, {spread, height, spread}, 0});
    ++grown;
  }
}

}  // namespace

// Throws at the first thing wrong, so a caller gets a complete layout or none.
MissionLayout LoadMissionLayout(const std::filesystem::path& file, int mission) {
  std::string why;
  const auto doc = ConfigNode::load(file, why);
  if (!doc) throw MissionDataError(file.string() + " " + why);
  if (!doc->is_object()) throw MissionDataError(file.string() + ": the file is not a JSON object");
  const Reader r(file, *doc);

  MissionLayout m;
  m.file = file;
  m.mission = r.field("mission").whole();
  // Catches a file copied or renamed under another mission's number.
  if (m.mission != mission)
    r.field("mission").fail("says " + std::to_string(m.mission) + ", not " + std::to_string(mission));
  m.name = r.field("name").text();
  m.terrain = terrain(r.field("terrain"));
  const Bounds bounds{m.terrain.corner, m.terrain.corner + m.terrain.size};
  m.start = point_inside(r.field("start"), bounds);
  enemies(r, m, bounds);
  // Zones and ambushes check their target numbers against this count, so they have to be read
  // after the enemies.
  const size_t targets = m.enemies.size();

  for (const Reader& z : r.field("zones").optional_list()) {
    WakeZone zone;
    zone.area = area(z, bounds);
    for (const Reader& n : z.field("wakes").list()) zone.wakes.push_back(target_number(n, targets, false));
    if (zone.wakes.empty()) z.field("wakes").fail("a zone wakes at least one target");
    zone.caption = z.field("caption").text();
    m.zones.push_back(std::move(zone));
  }

  // An absent convoy leaves m.convoy empty, which clear_for_tree tests for. The castle, the
  // completion zone and the lesson work the same way.
  if (r.has("convoy")) {
    const Reader c = r.field("convoy");
    ConvoyRoute convoy;
    convoy.vehicles = c.field("vehicles").whole();
    if (convoy.vehicles < 1) c.field("vehicles").fail("a convoy needs at least one vehicle");
    for (const Reader& p : c.field("route").list()) convoy.route.push_back(point_inside(p, bounds));
    if (convoy.route.size() < 2) c.field("route").fail("a route needs at least two waypoints");
    for (const Reader& a : c.field("ambushes").optional_list())
      convoy.ambushes.push_back({area(a, bounds), target_number(a.field("wakes"), targets, true)});
    m.convoy = std::move(convoy);
  }

  for (const Reader& o : r.field("obstacles").optional_list()) {
    Obstacle ob;
    ob.kind = o.field("kind").choice(kObstacleKinds);
    ob.at = point_inside(o.field("at"), bounds);
    ob.size = o.field("size").box();
    ob.heading = o.field("heading").number_or(0.f);
    m.obstacles.push_back(ob);
  }

  for (const Reader& g : r.field("gunships").optional_list())
    m.gunships.push_back(
        {point_inside(g.field("at"), bounds), g.field("altitude").positive(), g.field("range").positive()});

  if (r.has("completion_zone")) m.completion_zone = area(r.field("completion_zone"), bounds);
  if (r.has("base")) m.base = area(r.field("base"), bounds);
  if (r.has("castle")) {
    const Reader c = r.field("castle");
    m.castle = Castle{area(c, bounds), c.field("wall").positive(), c.field("gate").positive()};
  }
  if (r.has("countdown")) m.countdown = r.field("countdown").positive();
  if (r.has("intro")) {
    const Reader i = r.field("intro");
    IntroShot intro;
    intro.camera = point_inside(i.field("camera"), bounds);
    intro.camera_height = i.field("camera_height").positive();
    intro.looks_at = point_inside(i.field("looks_at"), bounds);
    for (const Reader& p : i.field("pieces").list())
      intro.pieces.push_back(
          {p.field("name").text(), point_inside(p.field("at"), bounds), p.field("height").number_or(0.f)});
    m.intro = std::move(intro);
  }

  if (r.has("lesson")) {
    const Reader l = r.field("lesson");
    LessonMarks lesson;
    for (const Reader& a : l.field("arrows").optional_list())
      lesson.arrows.push_back({a.field("arrow").choice(kArrows), point_inside(a.field("at"), bounds),
                               a.field("heading").number()});
    // Markers have no heading in the file, so the last value is a fixed 0.
    for (const Reader& k : l.field("markers").optional_list())
      lesson.markers.push_back({k.field("marker").choice(kMarkers), point_inside(k.field("at"), bounds), 0});
    if (l.has("finish")) lesson.finish = point_inside(l.field("finish"), bounds);
    m.lesson = std::move(lesson);
  }

  for (const Reader& p : r.field("props").optional_list()) {
    Prop prop;
    prop.kind = p.field("kind").choice(kPropKinds);
    prop.at = point_inside(p.field("at"), bounds);
    prop.heading = p.field("heading").number_or(0.f);
    // A radar must give its turn, while a depot must give crane and looks_at. A field that the
    // kind does not use is not read and raises no complaint.
    if (prop.kind == Prop::Kind::Radar) prop.turn = p.field("turn").number();
    if (prop.kind == Prop::Kind::Depot) {
      prop.crane = point_inside(p.field("crane"), bounds);
      prop.looks_at = point_inside(p.field("looks_at"), bounds);
    }
    m.props.push_back(prop);
  }

  // Last, so that the trees keep clear of everything above.
  const auto woods = r.field("woods").optional_list();
  // The index n goes into each stand's random start, and each stand also avoids the trees grown
  // before it. Reordering the stands in the file therefore changes where trees grow.
  for (size_t n = 0; n < woods.size(); ++n) {
    const Reader& w = woods[n];
    const Woods stand{point_inside(w.field("at"), bounds), w.field("radius").positive(),
                      w.field("trees").whole()};
    if (stand.trees < 1) w.field("trees").fail("a wood has at least one tree");
    grow(m, stand, n);
  }

  // Checked at the end, because the castle is read after the enemies.
  bool defenders = false;
  for (const EnemyPlacement& e : m.enemies) defenders = defenders || e.role == EnemyRole::Defender;
  if (defenders && !m.castle) r.field("enemies").fail("defenders need a castle to wait in");
  return m;
}

// Pads the number to two digits: mission 3 is mission03.json and mission 12 is mission12.json.
std::filesystem::path MissionLayoutPath(int mission) {
  char name[32];
  std::snprintf(name, sizeof name, "mission%02d.json", mission);
  return ConfigNode::assets_dir() / "missions" / name;
}

const MissionLayout& MissionLayoutFor(int mission) {
  // The range is tested before the cache is touched, so a wrong number leaves no empty slot
  // behind. The 15 in the text is typed out and has to follow kMissionCount.
  if (mission < 1 || mission > kMissionCount)
    throw MissionDataError("no mission " + std::to_string(mission) + " (missions are 1 to 15)");
  // Read once: the files are part of the game and do not change while it runs.
  static std::map<int, std::unique_ptr<const MissionLayout>> loaded;
  // Creates an empty slot on first use. If loading throws, the slot stays empty and the next call
  // tries again. Once filled, the layout stays where it is, so callers may keep the reference.
  auto& slot = loaded[mission];
  if (!slot)
    slot = std::make_unique<const MissionLayout>(LoadMissionLayout(MissionLayoutPath(mission), mission));
  return *slot;
}
