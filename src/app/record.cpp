/*
 * Writes a run as lines of JSON and plays such a record again to see whether the game does the
 * same. StartRecord gathers the starting conditions and Recorder writes them as a header, followed
 * by events, time steps and regular checks. Replay builds a world from the header, feeds each
 * event at its frame and compares at each check. Both sides use PoseCheck to hash the scene. A
 * check lists just what changed since the one before, so a record has to be read from its
 * beginning without skipping any.
 */
#include "app/record.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "app/args.h"
#include "app/play_input.h"
#include "app/runner.h"
#include "app/scenes.h"
#include "platform/object.h"
#include "platform/world.h"

namespace app {

namespace fs = std::filesystem;
using nlohmann::json;
using ordered = nlohmann::ordered_json;

namespace {

// The standard FNV parameters for 32 and 64 bits. Records hold hashes made with them, so changing
// one makes existing records fail their checks.
constexpr std::uint32_t kFnv32Offset = 2166136261u;
constexpr std::uint32_t kFnv32Prime = 16777619u;
constexpr std::uint64_t kFnv64Offset = 14695981039346656037ull;
constexpr std::uint64_t kFnv64Prime = 1099511628211ull;

// FNV-1a over the word's four bytes, lowest first: 0x01020304 goes in as 04, 03, 02, 01. Shifting
// instead of reading memory gives the same hash on any byte order.
void Mix(std::uint32_t& h, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    h ^= (word >> (8 * i)) & 0xffu;
    h *= kFnv32Prime;
  }
}

void Mix(std::uint64_t& h, std::string_view bytes) {
  for (const char c : bytes) {
    // Without the cast a byte above 0x7f could be a negative char and flip the upper bits as well,
    // so the hash would depend on whether char is signed.
    h ^= static_cast<unsigned char>(c);
    h *= kFnv64Prime;
  }
}

void Mix(std::uint64_t& h, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    h ^= (word >> (8 * i)) & 0xffu;
    h *= kFnv64Prime;
  }
}

// Made from local values, so when a parent moves only its own hash changes and its children add
// nothing to the next check.
std::uint32_t PoseHash(const engine::Object& o) {
  std::uint32_t h = kFnv32Offset;
  const engine::Vec3 p = o.local_position(), s = o.local_scale();
  const engine::Quat q = o.local_rotation();
  // The bits are hashed, not the values: a difference in the last bit counts, and so does 0.0
  // against -0.0.
  for (const float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z})
    Mix(h, std::bit_cast<std::uint32_t>(f));
  // An object switched on or off counts as moved even if it stays where it was.
  Mix(h, o.active_self() ? 1u : 0u);
  return h;
}

// Always 16 digits, so 255 becomes 00000000000000ff and two totals can be compared as strings. As
// text the value also survives JSON readers that keep numbers as doubles.
std::string Hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// These codes are part of the record format: changing one makes older records unreadable.
const char* EventCode(engine::InputEvent::Kind kind) {
  using Kind = engine::InputEvent::Kind;
  switch (kind) {
    case Kind::key_down:
      return "kd";
    case Kind::key_up:
      return "ku";
    case Kind::pointer_down:
      return "pd";
    case Kind::pointer_move:
      return "pm";
    case Kind::pointer_up:
      return "pu";
    case Kind::finger_down:
      return "fd";
    case Kind::finger_move:
      return "fm";
    case Kind::finger_up:
      return "fu";
    case Kind::axis:
      return "ax";
    case Kind::canvas:
      return "cv";
  }
  return "";
}

std::optional<engine::InputEvent::Kind> EventKind(std::string_view code) {
  using Kind = engine::InputEvent::Kind;
  // The reverse of EventCode, found by trying each kind. A new kind has to join this list too, or
  // its events can be written but not read back.
  for (const Kind k : {Kind::key_down, Kind::key_up, Kind::pointer_down, Kind::pointer_move, Kind::pointer_up,
                       Kind::finger_down, Kind::finger_move, Kind::finger_up, Kind::axis, Kind::canvas})
    if (code == EventCode(k)) return k;
  return std::nullopt;
}

nlohmann::ordered_json ProfileJson(const std::vector<engine::Prefs::Entry>& entries) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& e : entries) {
    // JSON has no infinity or NaN, so such floats are stored as their bit pattern under a name of
    // their own and come back exactly.
    if (e.kind == engine::Prefs::Kind::Int) out.push_back({{"key", e.key}, {"int", e.int_value}});
    else if (std::isfinite(e.float_value)) out.push_back({{"key", e.key}, {"float", e.float_value}});
    else out.push_back({{"key", e.key}, {"float_bits", std::bit_cast<std::uint32_t>(e.float_value)}});
  }
  return out;
}

// A record that cannot be played: the message names the line.
struct BadRecord {
  std::string message;
};

std::vector<engine::Prefs::Entry> ProfileFrom(const json& list) {
  // A record without a profile arrives here as null and is refused; an empty list is accepted.
  if (!list.is_array()) throw BadRecord{"\"profile\" is not a list"};
  std::vector<engine::Prefs::Entry> out;
  for (const json& e : list) {
    // The key is tested with contains first, because operator[] on a constant JSON object must not
    // be used for an absent key.
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string())
      throw BadRecord{"a profile entry without its key"};
    engine::Prefs::Entry entry;
    entry.key = e["key"].get<std::string>();
    if (e.contains("int") && e["int"].is_number_integer()) {
      const auto v = e["int"].get<std::int64_t>();
      // Checked while still 64 bits wide: 3000000000 is refused here instead of being cut to some
      // other int.
      if (v < INT32_MIN || v > INT32_MAX)
        throw BadRecord{"the profile's " + printable(entry.key) + " is too large"};
      entry.int_value = static_cast<int>(v);
    } else if (e.contains("float") && e["float"].is_number()) {
      entry.kind = engine::Prefs::Kind::Float;
      // The float was widened to a double when written, so narrowing it again gives back the same
      // bits.
      entry.float_value = static_cast<float>(e["float"].get<double>());
    } else if (e.contains("float_bits") && e["float_bits"].is_number_unsigned()) {
      entry.kind = engine::Prefs::Kind::Float;
      entry.float_value =
          std::bit_cast<float>(static_cast<std::uint32_t>(e["float_bits"].get<std::uint64_t>()));
    } else {
      throw BadRecord{"the profile's " + printable(entry.key) + " has no value"};
    }
    out.push_back(std::move(entry));
  }
  return out;
}

bool SameEntry(const engine::Prefs::Entry& a, const engine::Prefs::Entry& b) {
  if (a.key != b.key || a.kind != b.kind) return false;
  if (a.kind == engine::Prefs::Kind::Int) return a.int_value == b.int_value;
  // Compared as bits, so a NaN equals the same NaN and 0.0 differs from -0.0, which == would judge
  // the other way round.
  return std::bit_cast<std::uint32_t>(a.float_value) == std::bit_cast<std::uint32_t>(b.float_value);
}

std::string EntryText(const engine::Prefs::Entry& e) {
  if (e.kind == engine::Prefs::Kind::Int) return std::to_string(e.int_value);
  char buf[48];
  // Nine significant digits are enough to tell any two floats apart, so two differing values never
  // print alike.
  std::snprintf(buf, sizeof buf, "%.9g (float)", static_cast<double>(e.float_value));
  return buf;
}

}  // namespace

// Walks the scene with parents before children and gives each object a key from its path and a
// hash of its pose; both also go into one total. The keys lie end to end in a single string, and
// entries refer to them by offset, which stays valid when the string grows. The vectors are
// cleared, not freed, so repeated checks reuse their memory.
void PoseCheck::take(const engine::World& world) {
  objects.clear();
  keys.clear();
  copies_.clear();
  std::size_t want = 1024;
  while (want < 2 * (objects.capacity() + 1)) want *= 2;
  // A hash table with linear probing, where 0 means empty. Its size is a power of two so that
  // masking can replace the remainder, and at least twice the objects' capacity: a capacity of
  // 3000 doubles 1024 up to 8192.
  slots_.assign(want, 0);
  std::uint64_t sum = kFnv64Offset;
  std::string path;
  // Room for "#", the ten digits of the largest 32-bit number and the terminator.
  char copy[16];
  std::function<void(const engine::Object&)> walk = [&](const engine::Object& o) {
    // One path string serves the whole walk: each call appends its name and cuts back to this
    // length when its children are done.
    const std::size_t at = path.size();
    if (at) path += '/';
    path += o.name();
    // The same path met before: the key gets "#N", N the objects of that path before it.
    const std::size_t h = std::hash<std::string_view>{}(path);
    // Probing stops at an empty slot, so the table must never fill up; it is rebuilt before more
    // than half of it is used.
    if (objects.size() * 2 >= slots_.size()) {
      // Grown past half full: the table again, twice as large.
      slots_.assign(slots_.size() * 2, 0);
      for (std::uint32_t i = 0; i < objects.size(); ++i) {
        // Zero marks an object whose key carries a "#N". Only the first object of a path is in the
        // table, and it keeps the count.
        if (!copies_[i]) continue;
        std::size_t s = std::hash<std::string_view>{}(key(objects[i])) & (slots_.size() - 1);
        while (slots_[s]) s = (s + 1) & (slots_.size() - 1);
        slots_[s] = i + 1;
      }
    }
    std::size_t slot = h & (slots_.size() - 1);
    std::uint32_t n = 0;
    for (; slots_[slot]; slot = (slot + 1) & (slots_.size() - 1)) {
      const std::uint32_t first = slots_[slot] - 1;
      // Different paths can land on the same slot, so the full text decides.
      if (key(objects[first]) == path) {
        // The first object of a path starts its count at 1. Three objects at Canvas/Wheel thus get
        // the keys Canvas/Wheel, Canvas/Wheel#1 and Canvas/Wheel#2.
        n = copies_[first]++;
        break;
      }
    }
    const auto key_at = static_cast<std::uint32_t>(keys.size());
    // The suffix goes into the key but not into the path, so children of the second Wheel share
    // their paths with those of the first and are numbered in turn.
    keys += path;
    if (n > 0) {
      const int len = std::snprintf(copy, sizeof copy, "#%u", n);
      keys.append(copy, static_cast<std::size_t>(len));
    } else {
      // The probe ended on an empty slot, so this is where the path belongs. The index is stored
      // plus one because 0 means empty.
      slots_[slot] = static_cast<std::uint32_t>(objects.size()) + 1;
    }
    const Entry e{key_at, static_cast<std::uint32_t>(keys.size() - key_at), PoseHash(o)};
    objects.push_back(e);
    copies_.push_back(n > 0 ? 0 : 1);
    // Key and pose go in as the walk meets them, so the same objects in another order give another
    // total.
    Mix(sum, key(e));
    Mix(sum, e.hash);
    for (const engine::Object* c : o.children()) walk(*c);
    path.resize(at);
  };
  for (const engine::Object* r : world.roots()) walk(*r);
  total = sum;
}

std::vector<engine::Prefs::Entry> ProfileEntries(const engine::Prefs& prefs) { return prefs.all(); }

RecordHeader StartRecord(engine::World& world, const RunOptions& options, std::string source,
                         std::string scene) {
  RecordHeader h;
  h.source = std::move(source);
  // Taken from the world and not from the options, so that the seed really in use is what gets
  // recorded.
  h.seed = world.random().seed();
  // A window's steps vary in length, so 0 stands in the header and the steps are written as they
  // change by frame_time.
  h.fps = h.source == "window" ? 0 : options.fps;
  h.width = options.width;
  h.height = options.height;
  h.network = world.network().reachable();
  // Pins the answer just read, so that a connection coming or going during play cannot make the
  // run differ from its record.
  world.network().override_reachable(h.network);
  h.scene = std::move(scene);
  h.profile = ProfileEntries(world.prefs());
  return h;
}

// ---------------------------------------------------------------------------
// Writing

Recorder::Recorder(const fs::path& file, const RecordHeader& header) : path_(file) {
  // Binary mode keeps the line ends the same on every platform.
  out_.open(file, std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot write the record '" + printable(file.string(), 4096) + "'");
  ordered h = {{"tankgame_record", kRecordVersion},
               {"source", header.source},
               {"seed", header.seed},
               {"fps", header.fps},
               {"size", {header.width, header.height}},
               {"network", header.network},
               {"scene", header.scene},
               {"profile", ProfileJson(header.profile)}};
  line(h.dump());
}

void Recorder::line(const std::string& text) {
  // After finish nothing more is written, so the line marked "end" stays the last.
  if (finished_) return;
  out_ << text << '\n';
}

// The field letters have to match what Replay::Event reads: "k" a name, "v" an axis value, "b" a
// pointer's button, "i" a finger.
void Recorder::event(std::uint64_t frame, const engine::InputEvent& e) {
  using Kind = engine::InputEvent::Kind;
  ordered j = {{"f", frame}, {"e", EventCode(e.kind)}};
  switch (e.kind) {
    case Kind::key_down:
    case Kind::key_up:
      j["k"] = e.name;
      break;
    case Kind::axis:
      j["k"] = e.name;
      j["v"] = e.value;
      break;
    case Kind::pointer_down:
    case Kind::pointer_move:
    case Kind::pointer_up:
      j["b"] = e.id;
      j["x"] = e.at.x;
      j["y"] = e.at.y;
      break;
    case Kind::finger_down:
    case Kind::finger_move:
    case Kind::finger_up:
      j["i"] = e.id;
      j["x"] = e.at.x;
      j["y"] = e.at.y;
      break;
    case Kind::canvas:
      j["x"] = e.at.x;
      j["y"] = e.at.y;
      break;
  }
  line(j.dump());
}

void Recorder::frame_time(std::uint64_t frame, double seconds) {
  // Only a change is written. Steps of 0.02, 0.02 and 0.04 at frames 0, 1 and 2 give lines for
  // frames 0 and 2, and the replay keeps each step until the next line.
  if (dt_ && *dt_ == seconds) return;
  dt_ = seconds;
  line(ordered{{"f", frame}, {"dt", seconds}}.dump());
}

void Recorder::after_frame(engine::World& world) {
  if (world.frame_count() % kCheckEveryFrames == 0) write_check(world, false);
}

void Recorder::finish(engine::World& world) {
  if (finished_) return;
  // The flag is set after this call because line() drops whatever comes once it is set. The test
  // above makes a second finish harmless.
  write_check(world, true);
  finished_ = true;
  out_.flush();
}

// Compares the scene with known_, which holds each object's number and last written hash, and
// writes the differences. Objects that stayed as they were cost nothing in the line.
void Recorder::write_check(engine::World& world, bool end) {
  PoseCheck& check = check_;
  check.take(world);
  ordered added = ordered::array(), moved = ordered::array(), gone = ordered::array();
  // Each object seen now carries this check's number; the others are gone.
  ++checks_;
  for (const PoseCheck::Entry& e : check.objects) {
    const std::string_view key = check.key(e);
    const std::uint32_t hash = e.hash;
    auto it = known_.find(key);
    if (it == known_.end()) {
      // The number stands for the long path in later checks. A new object is listed under "moved"
      // as well, since that is where the replay takes its hash from.
      it = known_.emplace(std::string(key), Known{next_number_++, hash, checks_}).first;
      added.push_back({it->second.number, key});
      moved.push_back({it->second.number, hash});
    } else {
      it->second.seen = checks_;
      if (it->second.hash != hash) {
        it->second.hash = hash;
        moved.push_back({it->second.number, hash});
      }
    }
  }
  // Objects not seen in this check are forgotten, so one that comes back later is introduced again
  // under a fresh number.
  for (auto it = known_.begin(); it != known_.end();) {
    if (it->second.seen == checks_) {
      ++it;
      continue;
    }
    gone.push_back(it->second.number);
    it = known_.erase(it);
  }
  // Sorted so that the line does not depend on the order in which the map is walked.
  std::sort(gone.begin(), gone.end());
  ordered j = {{"f", world.frame_count()}, {"check", Hex(check.total)}, {"objects", check.objects.size()},
               {"new", std::move(added)},  {"moved", std::move(moved)}, {"gone", std::move(gone)}};
  if (end) {
    j["end"] = true;
    j["profile"] = ProfileJson(ProfileEntries(world.prefs()));
  }
  line(j.dump());
  // Flushed at each check, so a run that dies still leaves a record that can be played up to about
  // there.
  out_.flush();
}

// ---------------------------------------------------------------------------
// Playing a record again

namespace {

// Plays one record once. The options and streams are held by reference and must outlive it; the
// other members fill up as the lines are read.
class Replay {
 public:
  Replay(const RunOptions& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err) {}

  int run() {
    in_.open(options_.replay, std::ios::binary);
    if (!in_) {
      err_ << "tankgame: cannot open the record '" << printable(options_.replay.string(), 4096) << "'\n";
      return 2;
    }
    // BadRecord is no std::exception, so the handler in run_replay would not catch it. Here
    // line_no_ still names the last line read.
    try {
      return play();
    } catch (const BadRecord& bad) {
      err_ << printable(options_.replay.string(), 4096) << ":" << line_no_ << ": " << bad.message << "\n";
      return 2;
    }
  }

 private:
  std::optional<json> next_line() {
    std::string text;
    while (std::getline(in_, text)) {
      // Blank lines are skipped but counted, so that the number in a message is the line's place
      // in the file.
      ++line_no_;
      if (text.empty()) continue;
      // The last argument turns parse exceptions off; bad text gives a discarded value, which is
      // tested next.
      json j = json::parse(text, nullptr, false);
      if (j.is_discarded() || !j.is_object()) throw BadRecord{"not a line of a record"};
      return j;
    }
    return std::nullopt;
  }

  static std::uint64_t Frame(const json& j) {
    if (!j.contains("f") || !j["f"].is_number_unsigned()) throw BadRecord{"a line without its frame"};
    return j["f"].get<std::uint64_t>();
  }

  static float Number(const json& j, const char* key) {
    if (!j.contains(key) || !j[key].is_number())
      throw BadRecord{std::string("an event without its \"") + key + "\""};
    return static_cast<float>(j[key].get<double>());
  }

  // Turns a line back into the event Recorder::event wrote, reading just the fields that its kind
  // carries.
  engine::InputEvent Event(const json& j) const {
    using Kind = engine::InputEvent::Kind;
    const auto kind = j["e"].is_string() ? EventKind(j["e"].get<std::string>()) : std::nullopt;
    if (!kind) throw BadRecord{"an event of no known kind"};
    engine::InputEvent e;
    e.kind = *kind;
    switch (*kind) {
      case Kind::key_down:
      case Kind::key_up:
      case Kind::axis:
        if (!j.contains("k") || !j["k"].is_string()) throw BadRecord{"a key or axis event without its name"};
        e.name = j["k"].get<std::string>();
        if (*kind == Kind::axis) e.value = Number(j, "v");
        break;
      case Kind::pointer_down:
      case Kind::pointer_move:
      case Kind::pointer_up:
      case Kind::finger_down:
      case Kind::finger_move:
      case Kind::finger_up: {
        const char* id =
            *kind == Kind::pointer_down || *kind == Kind::pointer_move || *kind == Kind::pointer_up ? "b"
                                                                                                    : "i";
        if (!j.contains(id) || !j[id].is_number_integer())
          throw BadRecord{"a pointer event without its button"};
        e.id = j[id].get<int>();
        e.at = {Number(j, "x"), Number(j, "y")};
        break;
      }
      case Kind::canvas:
        e.at = {Number(j, "x"), Number(j, "y")};
        break;
    }
    return e;
  }

  void read_header() {
    const auto h = next_line();
    if (!h || !h->contains("tankgame_record")) throw BadRecord{"not a tankgame record"};
    // The version is compared before other fields are read, as another version may lay them out
    // differently.
    if ((*h)["tankgame_record"] != kRecordVersion)
      throw BadRecord{"a record of another version (" + (*h)["tankgame_record"].dump() + ")"};
    // at() and get() throw for an absent field or a wrong type, and one handler turns them all
    // into a single message. The source may be left out.
    try {
      header_.source = h->value("source", "");
      header_.seed = h->at("seed").get<std::uint64_t>();
      header_.fps = h->at("fps").get<int>();
      header_.width = h->at("size").at(0).get<int>();
      header_.height = h->at("size").at(1).get<int>();
      header_.network = h->at("network").get<bool>();
      header_.scene = h->at("scene").get<std::string>();
    } catch (const json::exception&) {
      throw BadRecord{"the record's header lacks the seed, frame rate, size, network or scene"};
    }
    // Zero is allowed: it marks a window's record, whose steps come from its "dt" lines.
    if (header_.fps < 0 || header_.fps > kMaxFps)
      throw BadRecord{"a frame rate of " + std::to_string(header_.fps)};
    header_.profile = ProfileFrom(h->contains("profile") ? (*h)["profile"] : json());
  }

  // Returns 0 for a match, 1 for a difference or a record that breaks off, and 2 for a target
  // profile already in use. A malformed record leaves by BadRecord instead.
  int play() {
    read_header();
    if (!options_.profile.empty()) {
      std::error_code ec;
      if (fs::exists(options_.profile, ec) && fs::file_size(options_.profile, ec) > 0) {
        err_ << "tankgame: the replay writes the recorded profile into '"
             << printable(options_.profile.string(), 4096) << "', which already holds one\n";
        return 2;
      }
    }
    world_ = engine::World::fresh_run({options_.profile, true, false, header_.seed});
    register_scenes(*world_);
    engine::Prefs& prefs = world_->prefs();
    // Restored before the first scene loads, since scenes read the profile as they start.
    for (const auto& e : header_.profile) {
      if (e.kind == engine::Prefs::Kind::Int) prefs.set_int(e.key, e.int_value);
      else prefs.set_float(e.key, e.float_value);
    }
    world_->network().override_reachable(header_.network);
    feed_.set_key_buttons(KeyButtons());
    if (!world_->load_scene_now(header_.scene)) throw BadRecord{"the record starts in no scene of this game"};

    double dt = header_.fps > 0 ? 1.0 / header_.fps : 0;
    std::uint64_t events = 0, checks = 0;
    // Repeats what the recording run does for a frame. It refuses to go on without a time step or
    // after the game has quit.
    auto step = [&] {
      if (dt <= 0) throw BadRecord{"frames without a time step"};
      if (world_->quit_requested()) throw BadRecord{"the game quit before the record ends"};
      BeforeFrame(*world_, feed_);
      world_->step(dt);
    };
    while (true) {
      const auto j = next_line();
      if (!j) {
        out_ << "replay: the record breaks off after frame " << world_->frame_count() << " (" << checks
             << " checks matched up to there; the run that made it did not end)\n";
        return 1;
      }
      // Lines appear only where something happened. With the world at frame 10 and the next line
      // for frame 60, 50 steps run with the current dt before that line takes effect.
      const std::uint64_t f = Frame(*j);
      const bool is_check = j->contains("check");
      // A check is of the poses after frame f-1; an event or a time step comes before frame f.
      if (f < world_->frame_count())
        throw BadRecord{"a line for frame " + std::to_string(f) + " after frame " +
                        std::to_string(world_->frame_count())};
      while (world_->frame_count() < f) step();
      if (is_check) {
        // The first check that differs ends the replay, as later ones would mostly repeat the same
        // divergence.
        if (const int status = compare_check(*j); status != 0) return status;
        ++checks;
        if (j->value("end", false)) return compare_end(*j, checks, events);
      } else if (j->contains("dt")) {
        if (!(*j)["dt"].is_number() || !((*j)["dt"].get<double>() > 0))
          throw BadRecord{"a time step that is not"};
        dt = (*j)["dt"].get<double>();
      } else {
        feed_.send(*world_, Event(*j));
        ++events;
      }
    }
  }

  // Applies the check's changes to the recorded view even when the totals will match, because the
  // next check builds on it. The lists are taken in the order new, moved, gone, since a number has
  // to be introduced before it can be used.
  int compare_check(const json& j) {
    // The record's view of the objects, brought up to this check.
    try {
      for (const json& n : j.at("new"))
        recorded_keys_[n.at(0).get<std::size_t>()] = n.at(1).get<std::string>();
      for (const json& m : j.at("moved")) {
        const std::size_t number = m.at(0).get<std::size_t>();
        const auto key = recorded_keys_.find(number);
        if (key == recorded_keys_.end()) throw BadRecord{"a check names an object it never introduced"};
        recorded_[key->second] = m.at(1).get<std::uint32_t>();
      }
      for (const json& g : j.at("gone")) {
        const auto key = recorded_keys_.find(g.get<std::size_t>());
        if (key == recorded_keys_.end()) throw BadRecord{"a check names an object it never introduced"};
        recorded_.erase(key->second);
        recorded_keys_.erase(key);
      }
    } catch (const json::exception&) {
      throw BadRecord{"a check that is not one"};
    }
    PoseCheck& live = live_;
    live.take(*world_);
    // Equal totals settle the matter; the search below runs only to name the first object that
    // differs.
    if (j.value("check", "") == Hex(live.total)) return 0;

    const std::uint64_t frame = world_->frame_count();
    // The count is one past the last frame stepped: a count of 60 means frame 59. Zero is kept
    // apart because subtracting from it would wrap.
    out_ << "replay: differs after frame " << (frame ? frame - 1 : 0) << " (" << seconds(frame) << "): ";
    std::unordered_map<std::string, bool> live_keys;
    // Goes in walk order, parents first, so the object named is the earliest in the scene that
    // differs.
    for (const PoseCheck::Entry& e : live.objects) {
      const std::string key(live.key(e));
      const std::uint32_t hash = e.hash;
      live_keys.emplace(key, true);
      const auto it = recorded_.find(key);
      if (it == recorded_.end()) {
        out_ << "'" << printable(key, 200) << "' is there, the record has no such object\n";
        return 1;
      }
      if (it->second != hash) {
        out_ << "'" << printable(key, 200) << "' stands elsewhere " << pose_text(key) << "\n";
        return 1;
      }
    }
    for (const auto& [key, hash] : recorded_)
      if (!live_keys.count(key)) {
        out_ << "'" << printable(key, 200) << "' of the record is missing\n";
        return 1;
      }
    // Each key and pose agrees and yet the totals do not, which leaves the order of the walk.
    out_ << "the objects come in another order than the record's\n";
    return 1;
  }

  int compare_end(const json& j, std::uint64_t checks, std::uint64_t events) {
    const auto recorded = ProfileFrom(j.contains("profile") ? j["profile"] : json());
    const auto live = ProfileEntries(world_->prefs());
    // Keyed by name, so the order of entries does not matter. The pointers lead into the two lists
    // above, which must stay unchanged meanwhile.
    std::map<std::string, const engine::Prefs::Entry*> a, b;
    for (const auto& e : recorded) a[e.key] = &e;
    for (const auto& e : live) b[e.key] = &e;
    for (const auto& [key, e] : a) {
      const auto it = b.find(key);
      if (it == b.end()) {
        out_ << "replay: the profile differs at the end: " << printable(key) << " is missing (the record has "
             << EntryText(*e) << ")\n";
        return 1;
      }
      if (!SameEntry(*e, *it->second)) {
        out_ << "replay: the profile differs at the end: " << printable(key) << " is "
             << EntryText(*it->second) << ", the record has " << EntryText(*e) << "\n";
        return 1;
      }
    }
    for (const auto& [key, e] : b)
      if (!a.count(key)) {
        out_ << "replay: the profile differs at the end: " << printable(key) << " = " << EntryText(*e)
             << " is not in the record\n";
        return 1;
      }
    out_ << "replay: matches the record: " << world_->frame_count() << " frames ("
         << seconds(world_->frame_count()) << "), " << events << " input events, " << checks
         << " pose checks, the profile's " << live.size() << " keys bit for bit\n";
    // Even a full match returns 1 when the replay's own profile could not be saved.
    return world_->prefs().has_unsaved_changes() ? 1 : 0;
  }

  std::string seconds(std::uint64_t /*frame*/) const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f s of play", world_->unscaled_time());
    return buf;
  }

  std::string pose_text(const std::string& key) const {
    // The path without its "#N"; the object as the replay has it.
    const std::string path = key.substr(0, key.find('#'));
    const engine::Object* o = world_->find_path(path);
    if (!o) return "";
    // These are position() values while the check hashes local ones, so they help to find the
    // object but need not show the number that differs.
    const engine::Vec3 p = o->position();
    char buf[128];
    std::snprintf(buf, sizeof buf, "(replayed at %.3f, %.3f, %.3f, heading %.2f)", static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z), static_cast<double>(o->euler().y));
    return buf;
  }

  const RunOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  std::ifstream in_;
  int line_no_ = 0;
  RecordHeader header_;
  std::unique_ptr<engine::World> world_;
  engine::InputFeed feed_;
  // From an object's number in the record to its key, and in recorded_ from the key to its last
  // recorded hash; compare_check keeps the two in step.
  std::unordered_map<std::size_t, std::string> recorded_keys_;
  std::unordered_map<std::string, std::uint32_t> recorded_;
  PoseCheck live_;
};

}  // namespace

// Catches what is not a fault of the record's form, such as an exception from the game itself, and
// returns 1 for it.
int run_replay(const RunOptions& options, std::ostream& out, std::ostream& err) {
  try {
    return Replay(options, out, err).run();
  } catch (const std::exception& e) {
    err << "tankgame: the replay failed: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace app
