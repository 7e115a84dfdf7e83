#pragma once
// Records of runs: a file that holds how a run began (the seed, the profile, the window's
// size, the frame rate), every input event with the frame it came before, and checks of
// the game's state along the way, so that the run can be played again without its player
// and shown to end the same.
//
// The file is text, one JSON object a line:
//   {"tankgame_record":1, "source":..., "seed":N, "fps":N (0: frame times vary, see "dt"),
//    "size":[W,H], "network":true|false, "scene":"0", "profile":[{"key":K,"int":V} |
//    {"key":K,"float":V}, ...]}
//   {"f":F, "e":"kd"|"ku", "k":KEY}                     a key went down or up
//   {"f":F, "e":"pd"|"pm"|"pu", "b":B, "x":X, "y":Y}    the mouse (canvas units)
//   {"f":F, "e":"fd"|"fm"|"fu", "i":ID, "x":X, "y":Y}   a finger
//   {"f":F, "e":"ax", "k":AXIS, "v":V}                  an input axis
//   {"f":F, "e":"cv", "x":W, "y":H}                     the canvas changed its size
//   {"f":F, "dt":S}                                     frames from F on last S seconds
//   {"f":F, "check":HASH, "objects":N, "new":[[I,PATH],...], "moved":[[I,H],...],
//    "gone":[I,...]}                                    the poses after frame F-1
//   {"f":F, "end":true, "check":..., "profile":[...]}   the run ended after frame F-1
// An event with "f":F was taken before the world's frame F ran (frames count from 0).
// A check every 60th frame gives the hash of every object's pose (position, rotation,
// scale, own active flag) in scene order and, so that a difference can be named, the pose
// hash of each object that came, moved or went since the last check; objects are numbered
// by their first appearance, a path with "#N" told apart from earlier ones of the same path.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/input_feed.h"
#include "platform/prefs.h"

namespace engine {
class World;
}

namespace app {

struct RunOptions;

inline constexpr int kRecordVersion = 1;
inline constexpr std::uint64_t kCheckEveryFrames = 60;

// Every object's pose as a check holds it: the objects by their key ("path" or "path#N")
// in scene order, each with the hash of its pose. The keys live in one buffer that the
// next check of the same PoseCheck reuses, so that a check allocates nothing once warm.
struct PoseCheck {
  struct Entry {
    std::uint32_t key_at, key_size;
    std::uint32_t hash;
  };
  std::vector<Entry> objects;
  std::string keys;
  std::uint64_t total = 0;
  std::string_view key(const Entry& e) const { return std::string_view(keys).substr(e.key_at, e.key_size); }

  // Walks the world's objects into this check.
  void take(const engine::World& world);

 private:
  // Paths seen in this walk, open addressing by the path's hash: entry number + 1, 0 free.
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint32_t> copies_;  // by entry: objects of its path so far (first entries)
};

struct RecordHeader {
  std::string source;  // "autopilot", "window", "headless"
  std::uint64_t seed = 0;
  int fps = 0;  // 0: the frame times vary and are recorded
  int width = 1280, height = 720;
  bool network = true;
  std::string scene = "0";  // what the run loaded first
  std::vector<engine::Prefs::Entry> profile;
};

// Writes a record as the run goes, line by line, so that a run that breaks off still
// leaves what it played.
class Recorder {
 public:
  // Opens the file (throws std::runtime_error naming it when it cannot be written) and
  // writes the header.
  Recorder(const std::filesystem::path& file, const RecordHeader& header);
  // An event the feed took before the world's frame `frame`.
  void event(std::uint64_t frame, const engine::InputEvent& e);
  // The time step of frame `frame`; written when it differs from the last one.
  void frame_time(std::uint64_t frame, double seconds);
  // After each frame: a check when the frame count is a multiple of 60.
  void after_frame(engine::World& world);
  // The end of the run: the last check and the profile. Nothing is written after it.
  void finish(engine::World& world);
  bool finished() const { return finished_; }

 private:
  void write_check(engine::World& world, bool end);
  void line(const std::string& text);

  std::filesystem::path path_;
  std::ofstream out_;
  std::optional<double> dt_;
  struct Known {
    std::size_t number;
    std::uint32_t hash;
    std::uint64_t seen;  // the last check that saw it
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  std::unordered_map<std::string, Known, KeyHash, std::equal_to<>> known_;  // by key
  PoseCheck check_;
  std::size_t next_number_ = 0;
  std::uint64_t checks_ = 0;
  bool finished_ = false;
};

// The record's profile entries, and the profile's as the record writes them.
std::vector<engine::Prefs::Entry> ProfileEntries(const engine::Prefs& prefs);

// The header of a run about to start in `world` (no scene loaded yet, the profile as the
// run begins). The network's reachability is taken now and held for the rest of the run,
// so that a replay sees what the run saw.
RecordHeader StartRecord(engine::World& world, const RunOptions& options, std::string source,
                         std::string scene);

// tankgame --headless --replay FILE [--profile FILE]: plays the record again and says
// whether it ends in the same state (0), where it first differs (1), or why the record
// cannot be played (2).
int run_replay(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app
