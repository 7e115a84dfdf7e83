/*
 * Plays the game without a window, for a length of time or through a script of steps, and turns
 * the outcome into an exit status. run_main picks the action from the command line; for a headless
 * run, run_headless checks the limits and has the whole script parsed into Steps before a Run
 * builds the world. Run then carries out the Steps in order on that one world, and the first
 * status other than 0 ends the script. Trouble travels as a thrown Stop, which holds the message
 * and the status to exit with. Every headless run that gets as far as its ending prints a summary,
 * which compares the profile with a snapshot taken before the first scene was loaded.
 */
#include "app/runner.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>
#include <utility>

#include "app/args.h"
#include "app/prefs_tool.h"
#include "app/record.h"
#include "app/scene_dump.h"
#include "app/scenes.h"
#include "platform/frontend/display.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// A run that cannot go on: the message is printed as it stands.
struct Stop {
  // Becomes the exit status. 2 stands for a script or request that cannot be carried out;
  // need_running_game throws 1, because there the game did not behave as the script expected.
  int status = 2;
  std::string message;
};

// ---------------------------------------------------------------------------
// Script steps

enum class Op {
  prefs_set,
  load,
  wait,
  frames,
  press,
  slider,
  pointer,
  key,
  axis,
  ads,
  network,
  expect_pref,
  expect_scene,
  expect_active,
  expect_text,
  expect_fill,
  place,
  dump,
  screenshot,
};

// One parsed script line. The op decides which fields count; the others keep their defaults.
// Number formats, ranges and word choices are settled by the parser, but names of scenes, objects
// and buttons are looked up when the step is performed, since they depend on where the game stands
// by then.
struct Step {
  Op op = Op::dump;
  int line = 0;
  std::string name;      // key, scene, handler, path, axis name
  std::string argument;  // button argument, expected text or scene, the expected number as written
  bool has_argument = false;
  bool flag = false;    // expect active: true; ads: ready; network: on
  int mode = 0;         // pointer: 0 down, 1 move, 2 up; key: 0 down, 1 up
  double x = 0, y = 0;  // numbers; an expected pref or fill value in x
  double z = 0;         // place: the third coordinate
  bool has_heading = false;
  double heading = 0;  // place: degrees about the vertical
  bool whole = false;  // expect pref: the expected value was written as an integer
  std::int64_t frames = 0;
  PrefValue value;
};

// Carriage returns and newlines are not blanks here: parse_script has already cut them from the
// end of the line.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Words of one line: blanks separate them, double quotes keep blanks inside one, and an
// unquoted word starting with '#' ends the line.
class Words {
 public:
  explicit Words(std::string_view line) : line_(line) {}

  // The next word, or none at the end of the line; throws Stop for a broken quote.
  std::optional<std::string> next() {
    while (pos_ < line_.size() && is_space(line_[pos_])) ++pos_;
    // A '#' counts as a comment only where a word would start, so an object path such as A#2 stays
    // whole and "#x" in quotes is a word. Moving to the end makes later calls return none as well.
    if (pos_ >= line_.size() || line_[pos_] == '#') {
      pos_ = line_.size();
      return std::nullopt;
    }
    if (line_[pos_] == '"') {
      // There are no escapes, so a quoted word cannot hold a double quote itself. Two quotes in a
      // row give an empty word, which is not the same as no word.
      const std::size_t close = line_.find('"', pos_ + 1);
      if (close == std::string_view::npos) throw Stop{2, "a quote is not closed"};
      std::string word(line_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      // Refuses "a"b, which could otherwise be read as one word or as two.
      if (pos_ < line_.size() && !is_space(line_[pos_])) throw Stop{2, "text right after a closing quote"};
      return word;
    }
    // A quote in the middle of an unquoted word is an ordinary character: a"b is one word of three
    // characters.
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !is_space(line_[pos_])) ++pos_;
    return std::string(line_.substr(start, pos_ - start));
  }

  std::vector<std::string> remaining() {
    std::vector<std::string> out;
    while (auto w = next()) out.push_back(std::move(*w));
    return out;
  }

  // Everything after the one blank that follows the last word, taken exactly.
  std::string rest() {
    // Removing a single blank lets an expected text begin with blanks: after the path, two blanks
    // and hi give " hi". Quotes and '#' are kept as well. At the end of the line the result is the
    // empty string.
    if (pos_ < line_.size() && is_space(line_[pos_])) ++pos_;
    return std::string(line_.substr(pos_));
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

// Built up in place: GCC 12's -Wrestrict takes "'" + text for an overlapping copy once
// this is inlined into enough callers in an optimised build.
std::string in_quotes(std::string_view s) {
  std::string out = "'";
  out += printable(s);
  out += '\'';
  return out;
}

// Turns one line into one Step and throws a Stop without file or line number, which parse_script
// puts in front. It needs the frame rate because a wait is converted to a number of frames here,
// not when it is performed.
class StepParser {
 public:
  explicit StepParser(int fps) : fps_(fps) {}

  // None for a blank or comment line.
  std::optional<Step> parse(std::string_view line, int line_no) {
    Words words(line);
    const auto first = words.next();
    if (!first) return std::nullopt;
    Step s;
    s.line = line_no;
    const std::string& op = *first;

    if (op == "expect") {
      const auto what = words.next();
      if (!what) throw Stop{2, "expect needs pref, scene, active, text or fill"};
      // Must come before remaining() splits the line: the expected text is taken raw, and
      // splitting would lose its blanks, treat its quotes as marks and cut it at a word that
      // starts with '#'.
      if (*what == "text") {
        const auto path = words.next();
        if (!path) throw Stop{2, "expect text takes PATH STRING"};
        s.op = Op::expect_text;
        s.name = *path;
        s.argument = words.rest();
        return s;
      }
      const auto w = words.remaining();
      if (*what == "pref") {
        arity(w, 2, "expect pref takes KEY VALUE");
        s.op = Op::expect_pref;
        s.name = w[0];
        s.argument = w[1];
        s.x = number(w[1], "expect pref");
        // 3 is whole, while 3.0 and 3e0 are not. A whole expectation is compared exactly with an
        // integer pref; writing the value with a point asks for the tolerant comparison.
        s.whole = w[1].find_first_of(".eE") == std::string::npos;
      } else if (*what == "scene") {
        arity(w, 1, "expect scene takes NAME");
        s.op = Op::expect_scene;
        s.name = w[0];
      } else if (*what == "active") {
        arity(w, 2, "expect active takes PATH true|false");
        s.op = Op::expect_active;
        s.name = w[0];
        s.flag = choice(w[1], "true", "false", "expect active");
      } else if (*what == "fill") {
        arity(w, 2, "expect fill takes PATH VALUE");
        s.op = Op::expect_fill;
        s.name = w[0];
        s.argument = w[1];
        s.x = number(w[1], "expect fill");
      } else {
        throw Stop{2, "unknown check " + in_quotes(*what) + " (pref, scene, active, text or fill)"};
      }
      return s;
    }

    const auto w = words.remaining();
    if (op == "prefs") {
      // The empty test has to come first, as w[0] does not exist on a bare prefs line.
      if (w.empty() || w[0] != "set" || w.size() != 3) throw Stop{2, "prefs takes set KEY VALUE"};
      s.op = Op::prefs_set;
      s.name = w[1];
      if (const auto why = bad_key(w[1])) throw Stop{2, "prefs set: " + *why};
      std::string why;
      const auto v = parse_pref_value(w[2], &why);
      if (!v) throw Stop{2, "bad number " + in_quotes(w[2]) + " (" + why + ")"};
      s.value = *v;
    } else if (op == "load") {
      arity(w, 1, "load takes SCENE");
      s.op = Op::load;
      s.name = w[0];
    } else if (op == "wait") {
      arity(w, 1, "wait takes SECONDS");
      const double seconds = number(w[0], "wait");
      if (seconds < 0 || seconds > kMaxRunSeconds)
        throw Stop{2, "wait takes 0 to 3600 seconds, not " + in_quotes(w[0])};
      s.op = Op::wait;
      // Part of a frame counts as a whole one: 0.01 s at 60 fps is 0.6 and becomes 1. The small
      // subtraction absorbs rounding error: 0.14 * 50 comes out as 7.000000000000001 in doubles
      // and would otherwise be rounded up to 8 frames. Run::frames_for uses the same formula, so
      // keep the two alike.
      s.frames = static_cast<std::int64_t>(std::max(0.0, std::ceil(seconds * fps_ - 1e-9)));
    } else if (op == "frames") {
      arity(w, 1, "frames takes N");
      // Limits a frames step to the same length of game as the longest wait: 3600 seconds at 60
      // fps allow 216000 frames. The limit is for one step, not for the whole script.
      const std::int64_t max = static_cast<std::int64_t>(kMaxRunSeconds) * fps_;
      const auto n = parse_whole(w[0]);
      if (!n || *n < 0 || *n > max)
        throw Stop{
            2, "frames takes a whole number from 0 to " + std::to_string(max) + ", not " + in_quotes(w[0])};
      s.op = Op::frames;
      s.frames = *n;
    } else if (op == "press") {
      if (w.empty() || w.size() > 2) throw Stop{2, "press takes HANDLER [ARG]"};
      s.op = Op::press;
      s.name = w[0];
      // Affects the error message alone. The search for the button compares the argument either
      // way, so a press without ARG finds a button whose argument is empty, and not one that has
      // an argument.
      s.has_argument = w.size() == 2;
      if (s.has_argument) s.argument = w[1];
    } else if (op == "slider") {
      arity(w, 2, "slider takes PATH VALUE");
      s.op = Op::slider;
      s.name = w[0];
      s.x = small_number(w[1], "slider");
    } else if (op == "pointer") {
      arity(w, 3, "pointer takes down|move|up X Y");
      s.op = Op::pointer;
      if (w[0] == "down") s.mode = 0;
      else if (w[0] == "move") s.mode = 1;
      else if (w[0] == "up") s.mode = 2;
      else throw Stop{2, "pointer takes down, move or up, not " + in_quotes(w[0])};
      s.x = small_number(w[1], "pointer");
      s.y = small_number(w[2], "pointer");
    } else if (op == "key") {
      arity(w, 2, "key takes down|up NAME");
      s.op = Op::key;
      // choice gives true for its first word, so down becomes 0 and up becomes 1, the values
      // perform tests for.
      s.mode = choice(w[0], "down", "up", "key") ? 0 : 1;
      s.name = w[1];
    } else if (op == "axis") {
      arity(w, 2, "axis takes NAME VALUE");
      s.op = Op::axis;
      s.name = w[0];
      s.x = small_number(w[1], "axis");
    } else if (op == "ads") {
      arity(w, 1, "ads takes ready|never");
      s.op = Op::ads;
      s.flag = choice(w[0], "ready", "never", "ads");
    } else if (op == "network") {
      arity(w, 1, "network takes on|off");
      s.op = Op::network;
      s.flag = choice(w[0], "on", "off", "network");
    } else if (op == "place") {
      if (w.size() != 4 && w.size() != 5) throw Stop{2, "place takes PATH X Y Z [HEADING]"};
      s.op = Op::place;
      s.name = w[0];
      s.x = small_number(w[1], "place");
      s.y = small_number(w[2], "place");
      s.z = small_number(w[3], "place");
      s.has_heading = w.size() == 5;
      if (s.has_heading) s.heading = small_number(w[4], "place");
    } else if (op == "dump") {
      arity(w, 0, "dump takes nothing");
      s.op = Op::dump;
    } else if (op == "screenshot") {
      arity(w, 1, "screenshot takes FILE");
      if (w[0].empty()) throw Stop{2, "screenshot takes FILE"};
      s.op = Op::screenshot;
      s.name = w[0];
    } else {
      throw Stop{2, "unknown step " + in_quotes(op)};
    }
    return s;
  }

 private:
  // Checks the count before the caller indexes w, so every w[i] after it exists. The usage text
  // becomes the whole message.
  static void arity(const std::vector<std::string>& w, std::size_t n, const char* usage) {
    if (w.size() != n) throw Stop{2, usage};
  }
  static double number(const std::string& word, const char* step) {
    const auto v = parse_real(word);
    if (!v) throw Stop{2, std::string(step) + ": bad number " + in_quotes(word)};
    return *v;
  }
  // A number that must also fit a float, as input values do.
  static double small_number(const std::string& word, const char* step) {
    const double v = number(word, step);
    // The limit keeps the later casts from double to float in perform and place within float's
    // range; a cast from beyond it would be undefined. 1e9 itself passes.
    if (std::fabs(v) > 1e9) throw Stop{2, std::string(step) + ": number out of range " + in_quotes(word)};
    return v;
  }
  // True for the first word and false for the second, matched exactly and with regard to case;
  // anything else is an error and does not count as a no.
  static bool choice(const std::string& word, const char* yes, const char* no, const char* step) {
    if (word == yes) return true;
    if (word == no) return false;
    throw Stop{2, std::string(step) + " takes " + yes + " or " + no + ", not " + in_quotes(word)};
  }

  int fps_;
};

// The script's text, refusing what is not a script-sized file.
std::string read_script(const fs::path& path) {
  const std::string name = printable(path.string(), 4096);
  std::error_code ec;
  // Tested first because on some systems a directory opens like a file and fails only when read,
  // which would give a vaguer message. If the test itself fails, it yields false and the opening
  // below reports the trouble.
  if (fs::is_directory(path, ec)) throw Stop{2, name + ": cannot read the script: it is a directory"};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Stop{2, name + ": cannot open the script: " + std::strerror(errno)};
  std::string text;
  char buf[1 << 16];
  // The last read usually fills part of the buffer and sets the fail state, so gcount has to be
  // asked too. A file of 70000 bytes arrives as 65536 and then 4464 bytes; the next read gives 0
  // and ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    // Checked while reading, not from the file's size beforehand, so that a source without an end
    // is given up too. The text exceeds the limit by no more than one buffer.
    if (text.size() > kMaxScriptBytes) throw Stop{2, name + ": the script is larger than 16 MiB"};
  }
  if (in.bad()) throw Stop{2, name + ": cannot read the script"};
  return text;
}

// Turns the text into steps and stops at the first bad line, so either the whole script comes back
// or none of it. Blank and comment lines yield no step but are counted, which keeps the line
// numbers in messages those of the file.
std::vector<Step> parse_script(const std::string& text, const std::string& name, int fps) {
  std::string_view rest(text);
  // A UTF-8 byte order mark would otherwise stick to the first word and make it an unknown step.
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  StepParser parser(fps);
  std::vector<Step> steps;
  int line_no = 0;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // A last line without a newline is still parsed, and a newline at the very end does not add an
    // empty line after it.
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    ++line_no;
    // For files with Windows line ends: the '\r' is no blank to Words, so it would become part of
    // the last word or of an expected text.
    if (line.ends_with('\r')) line.remove_suffix(1);
    try {
      if (auto step = parser.parse(line, line_no)) steps.push_back(std::move(*step));
    } catch (const Stop& s) {
      throw Stop{s.status, name + ":" + std::to_string(line_no) + ": " + s.message};
    }
  }
  return steps;
}

// ---------------------------------------------------------------------------
// Reading the game's state

std::string float_text(float f) {
  // to_chars gives the shortest digits that read back as the same float. It writes no terminating
  // zero, hence the string is built from r.ptr.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

using ProfileSnapshot = std::map<std::string, std::pair<engine::Prefs::Kind, std::uint32_t>>;

// Keeps each value as its kind and its 32 bits. An integer 1 and a float 1.0 therefore count as
// different, and a float NaN is equal to itself, which a comparison of floats would deny.
ProfileSnapshot snapshot(const engine::Prefs& prefs) {
  ProfileSnapshot s;
  for (const auto& e : prefs.all())
    s[e.key] = {e.kind, e.kind == engine::Prefs::Kind::Int ? static_cast<std::uint32_t>(e.int_value)
                                                           : std::bit_cast<std::uint32_t>(e.float_value)};
  return s;
}

// Lists keys that were added, removed, or changed in value or kind. As it sees just the two ends,
// a key that was changed and then put back is not listed. The loops cannot name the same key
// twice: the first takes keys in after, the second those missing from it.
std::vector<std::string> changed_keys(const ProfileSnapshot& before, const ProfileSnapshot& after) {
  std::vector<std::string> out;
  for (const auto& [key, v] : after)
    if (auto it = before.find(key); it == before.end() || it->second != v) out.push_back(key);
  for (const auto& [key, v] : before)
    if (!after.count(key)) out.push_back(key);
  std::sort(out.begin(), out.end());
  return out;
}

// Gathers the state of the game as it stands between frames into one JSON object. The window size
// is needed for the buttons, whose rectangles are in window pixels, the units the pointer step
// takes.
nlohmann::json dump_state(engine::World& world, int window_width, int window_height) {
  using nlohmann::json;
  json j;
  j["scene"] = world.scene_name();
  j["scene_index"] = world.scene_index();
  j["frame"] = world.frame_count();
  j["time"] = world.time();
  j["unscaled_time"] = world.unscaled_time();
  j["time_scale"] = world.time_scale();
  j["seed"] = world.random().seed();

  // Started as an object, as the lists below are started as arrays, so that an empty profile is
  // written as {} and not as null.
  json prefs = json::object();
  for (const auto& e : world.prefs().all())
    prefs[e.key] = e.kind == engine::Prefs::Kind::Int ? json(e.int_value) : json(shortest(e.float_value));
  j["prefs"] = std::move(prefs);

  json objects = json::array(), texts = json::array(), fills = json::array();
  world.for_each_object([&](engine::Object& o) {
    const std::string path = o.path();
    objects.push_back(describe_object(o));
    // "shown": the text is enabled and on an active object, as the player would see it.
    if (const auto* t = o.get<engine::Text>())
      texts.push_back({{"path", path}, {"text", t->text}, {"shown", t->running()}});
    if (const auto* i = o.get<engine::Image>())
      fills.push_back({{"path", path}, {"fill", shortest(i->fill_amount())}});
  });
  j["objects"] = std::move(objects);
  j["texts"] = std::move(texts);
  j["fills"] = std::move(fills);
  j["buttons"] = describe_buttons(world, window_width, window_height);
  // The key is left out altogether when there is no mission to describe, so a reader of the dump
  // has to allow for its absence.
  if (json mission = describe_mission(world); !mission.is_null()) j["mission"] = std::move(mission);

  json sounds = json::array();
  for (const auto& s : world.sounds())
    sounds.push_back({{"at", s.at_seconds}, {"object", s.object}, {"clip", s.clip}});
  j["sounds"] = std::move(sounds);

  json ads = json::array();
  for (const auto& c : world.ads().calls())
    ads.push_back({{"what", c.what}, {"placement", c.placement}, {"at", c.at_seconds}, {"result", c.result}});
  j["ads"] = std::move(ads);

  json reports = json::array();
  for (const auto& r : world.achievements().reports())
    reports.push_back({{"id", r.id}, {"progress", r.progress}, {"success", r.success}});
  j["achievements"] = std::move(reports);

  j["log"] = world.log().lines();
  return j;
}

// Allows one part in ten thousand of the larger value, and at least 1e-6 so that values near zero
// can match. For 100 the margin is about 0.01: 100.005 passes and 100.02 does not.
bool close_enough(double a, double b) {
  return std::fabs(a - b) <= std::max(1e-6, 1e-4 * std::max(std::fabs(a), std::fabs(b)));
}

// ---------------------------------------------------------------------------
// The run

class Run {
 public:
  // Expects a frame rate of at least 1, which run_headless checks, because dt_ divides by it. The
  // options and streams are held by reference and must outlive the Run.
  Run(const RunOptions& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err), dt_(1.0 / options.fps) {
    world_ = engine::World::fresh_run({options.profile, true, false, options.seed});
    // The touch controls lay out on the run's canvas, as in a window of that size.
    world_->input().set_canvas(engine::canvas_size_for(options.width, options.height));
    // Made as soon as the world exists: it prints what the log already holds and listens from then
    // on.
    save_report_ = std::make_unique<SaveReport>(*world_, err_);
    register_scenes(*world_);
    // Taken before any scene is loaded or any step performed, so the summary counts what a
    // script's own prefs set changed as well as what the game changed.
    profile_before_ = snapshot(world_->prefs());
  }

  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  int plain() {
    // Has to precede the load, since the header describes the profile at the start and a scene may
    // write to it as soon as it is loaded. The scene named in the header is the one loaded next.
    if (!options_.record.empty())
      recorder_ =
          std::make_unique<Recorder>(options_.record, StartRecord(*world_, options_, "headless", "0"));
    if (!world_->load_scene_now("0")) {
      err_ << "tankgame: no scene at index 0\n";
      return 2;
    }
    const bool picture = !options_.screenshot.empty();
    // With a screenshot and no time, seconds is 0 but one frame is run; an explicit time of 0 runs
    // no frame before the picture. Without a screenshot a missing time means the default cap.
    const double seconds = options_.seconds.value_or(picture ? 0.0 : kDefaultRunCapSeconds);
    // A screenshot without a time shows the first frame.
    run_frames(picture && !options_.seconds ? 1 : frames_for(seconds));
    if (picture) take_screenshot(options_.screenshot);
    if (recorder_) recorder_->finish(*world_);
    // Asked first, because a game that quits ends the run before its time and the summary should
    // say so.
    if (world_->quit_requested()) ending_ = "the game quit";
    else if (picture && !options_.seconds) ending_ = "drew the first frame";
    else
      ending_ = options_.seconds ? "ran for " + seconds_text(seconds)
                                 : "stopped at the " + seconds_text(seconds) + " cap";
    summary(out_);
    return lost_progress();
  }

  // Performs the steps until one gives a status other than 0. A failed expectation has printed its
  // own message and returns 1; a Stop brings its own status; any other exception counts as a
  // failure of the game, with status 1. Stop does not derive from std::exception, so it needs its
  // own handler.
  int script(const std::vector<Step>& steps) {
    const std::string name = printable(options_.script.string(), 4096);
    for (const Step& s : steps) {
      int status = 0;
      try {
        status = perform(s);
      } catch (const Stop& stop) {
        err_ << name << ":" << s.line << ": " << stop.message << "\n";
        status = stop.status;
      } catch (const std::exception& e) {
        err_ << name << ":" << s.line << ": the game failed: " << e.what() << "\n";
        status = 1;
      }
      if (status != 0) return stopped("stopped at line " + std::to_string(s.line) + " of the script", status);
    }
    if (!options_.screenshot.empty()) {
      try {
        take_screenshot(options_.screenshot);
      } catch (const Stop& stop) {
        err_ << stop.message << "\n";
        return stopped("the screenshot failed", stop.status);
      }
    }
    ending_ = world_->quit_requested() ? "the game quit" : "end of the script";
    summary(err_);
    return lost_progress();
  }

 private:
  // A script that stops early still tells where the game stood: the summary follows its
  // error line on stderr, and stdout keeps the dumps alone.
  int stopped(std::string why, int status) {
    // lost_progress is not asked here: the status is an error already, and the profile line of the
    // summary still tells of changes that were not saved.
    ending_ = std::move(why);
    summary(err_);
    return status;
  }

  std::int64_t frames_for(double seconds) const {
    return static_cast<std::int64_t>(std::max(0.0, std::ceil(seconds * options_.fps - 1e-9)));
  }

  int lost_progress() const { return save_report_->lost_progress(options_.profile); }

  // Up to n frames; a game that asked to quit runs no more.
  void run_frames(std::int64_t n) {
    // The wish to quit is looked at before each frame, so the frame in which the game asks is
    // finished and no other follows. A wait cut short in this way still succeeds; a later step
    // that needs a running game is the one to fail.
    for (std::int64_t i = 0; i < n && !world_->quit_requested(); ++i) {
      world_->step(dt_);
      // Set by plain() alone. The steps in perform that call world_->step directly tell no
      // recorder, so recording a script would need them changed too.
      if (recorder_) recorder_->after_frame(*world_);
    }
  }

  // Draws the current frame offscreen; the logic does not notice. The hidden display is
  // made on the first screenshot and kept for the rest of the run.
  void take_screenshot(const fs::path& file) {
    std::string why;
    if (!display_) {
      display_ = engine::frontend::Display::open(
          {options_.width, options_.height, /*visible=*/false, false, "Tank Battle"}, why);
      if (!display_) throw Stop{2, "cannot draw a screenshot: " + why};
    }
    if (!display_->screenshot(*world_, file, options_.width, options_.height, why))
      throw Stop{2, "cannot write the screenshot: " + why};
    // Reached only when the file was written, as both failures above throw.
    ++screenshots_;
  }

  // Called first by steps that need the game to go on. Without it, a press or a wait after the
  // game had quit would seem to work. Expectations and dumps do not call it, so the final state
  // can still be examined.
  void need_running_game() const {
    if (world_->quit_requested())
      throw Stop{
          1, "expected a running game, got one that quit by frame " + std::to_string(world_->frame_count())};
  }

  void one_frame() {
    need_running_game();
    world_->step(dt_);
  }

  // Prints an unmet expectation with its place in the script. It returns the status and does not
  // throw, so script() adds the summary but no second message.
  int fail(const Step& s, const std::string& expected, const std::string& got) {
    err_ << printable(options_.script.string(), 4096) << ":" << s.line << ": expected " << expected
         << ", got " << got << "\n";
    return 1;
  }

  // A missing object is status 2, an error of the script, not an unmet expectation: expect active
  // PATH false does not pass for an object that is not there.
  engine::Object& object_at(const std::string& path) const {
    engine::Object* o = world_->find_path(path);
    if (!o) throw Stop{2, "no object at " + in_quotes(path)};
    return *o;
  }

  // Returns 0 to go on. Steps that act as a player does (press, slider, pointer, key) and later
  // loads run one frame after acting, so that the game takes notice; axis, ads, network, place,
  // prefs and the checks run none. At 60 fps, key down followed by wait 1 is therefore 61 frames.
  int perform(const Step& s) {
    engine::World& w = *world_;
    switch (s.op) {
      case Op::prefs_set:
        if (s.value.is_float) w.prefs().set_float(s.name, s.value.float_value);
        else w.prefs().set_int(s.name, s.value.int_value);
        return 0;

      case Op::load:
        if (!w.has_scene(s.name)) throw Stop{2, "no scene " + in_quotes(s.name)};
        // The first load starts the game; later ones happen as the game's own do.
        if (w.scene_loads() == 0) {
          w.load_scene_now(s.name);
        } else {
          need_running_game();
          w.load_scene(s.name);
          w.step(dt_);
        }
        return 0;

      case Op::wait:
      case Op::frames:
        // A wait of 0 is allowed even after the game has quit, as it asks for no frame.
        if (s.frames > 0) need_running_game();
        run_frames(s.frames);
        return 0;

      case Op::press: {
        need_running_game();
        engine::Button* target = nullptr;
        // The first button that fits is pressed, even if others are bound to the same handler and
        // argument.
        for (engine::Button* b : w.find_all<engine::Button>())
          if (b->clickable() && b->bound_to(s.name) && b->argument == s.argument) {
            target = b;
            break;
          }
        if (!target) {
          std::string what = "no active, interactable button bound to " + in_quotes(s.name);
          if (s.has_argument) what += " with argument " + in_quotes(s.argument);
          // A second search, this time among all buttons, serves the message alone: it tells a
          // button that exists but cannot be pressed from a wrong handler name.
          for (engine::Button* b : w.find_all<engine::Button>(true))
            if (b->bound_to(s.name) && b->argument == s.argument) {
              what += " (" + b->object().path() + " is inactive or not interactable)";
              break;
            }
          throw Stop{2, what};
        }
        target->click();
        w.step(dt_);
        return 0;
      }

      case Op::slider: {
        need_running_game();
        engine::Object* o = w.find_path(s.name);
        engine::Slider* slider = o ? o->get<engine::Slider>() : nullptr;
        if (!slider) throw Stop{2, "no slider at " + in_quotes(s.name)};
        if (!slider->drag_to(static_cast<float>(s.x)))
          throw Stop{2, "the slider at " + in_quotes(s.name) + " is inactive or not interactable"};
        w.step(dt_);
        return 0;
      }

      case Op::pointer: {
        need_running_game();
        // Window pixels, origin top left, as the dump's rectangles: through the same
        // hit-testing as the window, so a press at a button's centre presses it.
        const engine::Vec2 canvas = engine::canvas_size_for(options_.width, options_.height);
        const engine::Vec2 at = window_to_canvas(s.x, s.y, options_.width, options_.height);
        w.input().set_canvas(canvas);
        if (s.mode == 0) {
          // The router is asked first, as its answer is an argument of pointer_down; for move and
          // up the input hears before the router. The same -1 goes to all three router calls, so
          // that an up belongs to the down before it.
          w.input().pointer_down(at, 0, router_.down(w, -1, at, canvas));
        } else if (s.mode == 1) {
          w.input().pointer_move(at);
          router_.move(w, -1, at, canvas);
        } else {
          w.input().pointer_up(at);
          router_.up(w, -1, at, canvas);
        }
        w.step(dt_);
        return 0;
      }

      case Op::key:
        need_running_game();
        if (s.mode == 0) w.input().press_key(s.name);
        else w.input().release_key(s.name);
        w.step(dt_);
        return 0;

      case Op::axis:
        w.input().set_axis(s.name, static_cast<float>(s.x));
        return 0;

      case Op::ads:
        w.ads().configure(s.flag ? engine::Ads::Mode::always_ready : engine::Ads::Mode::never_ready);
        return 0;

      case Op::network:
        w.network().override_reachable(s.flag);
        return 0;

      case Op::expect_pref: {
        // A key that does not exist reads as the integer 0, so expect pref KEY 0 passes for it;
        // the message then says that the key was missing.
        const engine::Prefs& p = w.prefs();
        double actual = 0;
        bool actual_whole = true;
        std::string got = "0 (no such key)";
        if (p.has(s.name)) {
          if (p.kind(s.name) == engine::Prefs::Kind::Int) {
            actual = p.get_int(s.name);
            got = std::to_string(p.get_int(s.name));
          } else {
            actual = p.get_float(s.name);
            actual_whole = false;
            got = float_text(p.get_float(s.name));
          }
        }
        // Whole numbers must match exactly because the tolerance grows with the value: at 100000
        // it would be 10, and a score off by one would pass. If either side is a float, the
        // tolerance applies.
        const bool same = s.whole && actual_whole ? actual == s.x : close_enough(actual, s.x);
        return same ? 0 : fail(s, "pref " + printable(s.name) + " = " + printable(s.argument), got);
      }

      case Op::expect_scene:
        // Takes the name or the index as text. The test for a negative index keeps expect scene -1
        // from passing when the scene has no index.
        if (s.name == w.scene_name() || (w.scene_index() >= 0 && s.name == std::to_string(w.scene_index())))
          return 0;
        return fail(s, "scene " + in_quotes(s.name),
                    w.scene_loads() == 0 ? std::string("no scene loaded") : in_quotes(w.scene_name()));

      case Op::expect_active: {
        const bool active = object_at(s.name).active_in_hierarchy();
        if (active == s.flag) return 0;
        return fail(s, printable(s.name) + " active " + (s.flag ? "true" : "false"),
                    active ? "true" : "false");
      }

      case Op::expect_text: {
        const auto* text = object_at(s.name).get<engine::Text>();
        if (!text) throw Stop{2, "no text at " + in_quotes(s.name)};
        // The whole text is compared, while the message shows up to 200 characters of each, so two
        // long texts may look alike there and still differ further on.
        if (text->text == s.argument) return 0;
        return fail(s, "text of " + printable(s.name) + " \"" + printable(s.argument, 200) + "\"",
                    "\"" + printable(text->text, 200) + "\"");
      }

      case Op::expect_fill: {
        const auto* image = object_at(s.name).get<engine::Image>();
        if (!image) throw Stop{2, "no image at " + in_quotes(s.name)};
        const float fill = image->fill_amount();
        if (close_enough(fill, s.x)) return 0;
        return fail(s, "fill of " + printable(s.name) + " " + printable(s.argument), float_text(fill));
      }

      case Op::place:
        place(object_at(s.name), s);
        return 0;

      case Op::dump:
        // The indent of -1 puts each dump on a single line, so stdout can be read line by line.
        // The replace handler turns bytes that are not valid UTF-8 into a replacement character;
        // by default the library would throw, and one odd text would end the script.
        out_ << dump_state(w, options_.width, options_.height)
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
             << "\n";
        return 0;

      case Op::screenshot:
        take_screenshot(s.name);
        return 0;
    }
    return 0;
  }

  // Puts the object at a world point (turned to the heading when one is given), with its
  // bodies and those under it at rest. Contacts follow at the next physics step.
  static void place(engine::Object& o, const Step& s) {
    o.set_position({static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.z)});
    // The heading replaces the whole rotation, so any tilt is lost; without one the object keeps
    // the rotation it had.
    if (s.has_heading) o.set_rotation(engine::Quat::euler(0.f, static_cast<float>(s.heading), 0.f));
    std::vector<engine::RigidBody*> bodies;
    o.get_all_in_children(bodies, true);
    for (engine::RigidBody* body : bodies) {
      // Otherwise the next physics step would carry the object away from its new place with the
      // speed it had at the old one.
      body->velocity = {};
      body->angular_velocity = {};
    }
  }

  static std::string seconds_text(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", s);
    return buf;
  }

  void summary(std::ostream& os) const {
    const engine::World& w = *world_;
    const auto changed = changed_keys(profile_before_, snapshot(world_->prefs()));
    std::string keys;
    // Names up to 8 keys, while the count printed before them covers all: for 10 changes the line
    // says 10 keys changed, lists eight and ends in dots.
    for (std::size_t i = 0; i < changed.size() && i < 8; ++i)
      keys += (i ? ", " : ": ") + printable(changed[i], 40);
    if (changed.size() > 8) keys += ", ...";
    const std::string scene = world_->scene_loads() == 0 ? std::string("(none loaded)")
                                                         : "\"" + printable(w.scene_name()) + "\" (index " +
                                                               std::to_string(w.scene_index()) + ")";
    os << "headless run: " << ending_ << "\n"
       << "  scene:               " << scene << "\n"
       << "  frames:              " << w.frame_count() << " at " << options_.fps << " fps, "
       << seconds_text(w.unscaled_time()) << " unscaled\n"
       << "  game time:           " << seconds_text(w.time()) << "\n"
       << "  seed:                " << options_.seed << "\n"
       << "  profile:             "
       << (options_.profile.empty() ? std::string("(in memory)") : printable(options_.profile.string(), 4096))
       << ", " << changed.size() << (changed.size() == 1 ? " key" : " keys") << " changed" << keys
       << (world_->prefs().has_unsaved_changes() ? " (NOT saved to the file)" : "") << "\n"
       << "  sounds played:       " << w.sounds().size() << "\n"
       << "  ads calls:           " << world_->ads().calls().size() << "\n"
       << "  achievement reports: " << world_->achievements().reports().size() << "\n"
       << "  log lines:           " << world_->log().lines().size() << "\n";
    // The lines themselves, so that a count is never all a tester sees.
    const auto& lines = world_->log().lines();
    constexpr std::size_t kShownLines = 20;
    for (std::size_t i = 0; i < lines.size() && i < kShownLines; ++i)
      os << "    " << printable(lines[i], 200) << "\n";
    if (lines.size() > kShownLines) os << "    ... and " << lines.size() - kShownLines << " more\n";
    if (screenshots_ > 0)
      os << "  screenshots:         " << screenshots_ << " at " << options_.width << " x " << options_.height
         << "\n";
  }

  const RunOptions& options_;
  engine::PointerRouter router_;  // the pointer steps' presses on widgets, as the window's
  std::ostream& out_;
  std::ostream& err_;
  const double dt_;
  // Members are destroyed in reverse order, so the world has to be declared above whatever uses
  // it. The destructor of save_report_ still reaches into the world's log.
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<SaveReport> save_report_;             // goes before the world
  std::unique_ptr<engine::frontend::Display> display_;  // made by the first screenshot
  std::unique_ptr<Recorder> recorder_;                  // a plain run's record
  int screenshots_ = 0;
  ProfileSnapshot profile_before_;
  // Has to be set before summary() prints it as the first line.
  std::string ending_;
};

}  // namespace

// Prints every line logged so far, then passes on new ones that start with "prefs:", the news
// about loading and saving the profile. The listener holds this, so the report must stay where it
// is and must not outlive the world.
SaveReport::SaveReport(engine::World& world, std::ostream& err) : world_(world), err_(err) {
  for (const auto& line : world_.log().lines()) err_ << "tankgame: " << printable(line, 4096) << "\n";
  world_.log().set_listener([this](const std::string& line) {
    if (line.starts_with("prefs:")) err_ << "tankgame: " << printable(line, 4096) << "\n";
  });
}

// Takes the listener away, because it would otherwise point to a destroyed report the next time
// the world logs.
SaveReport::~SaveReport() { world_.log().set_listener({}); }

// Gives the exit status for a run that went well otherwise: 1 when changes to the profile are
// still unsaved. It judges the moment of the call, so ask it once the run is over.
int SaveReport::lost_progress(const fs::path& profile) const {
  if (!world_.prefs().has_unsaved_changes()) return 0;
  err_ << "tankgame: progress of this run was NOT saved to '" << printable(profile.string(), 4096) << "'\n";
  return 1;
}

int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err) {
  // Must be refused before a Run is made, whose time step is 1 / fps.
  if (options.fps < 1 || options.fps > kMaxFps) {
    err << "tankgame: the frame rate must be 1 to " << kMaxFps << " fps\n";
    return 2;
  }
  // Written as a negated range so that NaN is refused too: both comparisons are false for it,
  // whereas seconds < 0 || seconds > max would let it through.
  if (options.seconds && !(*options.seconds >= 0 && *options.seconds <= kMaxRunSeconds)) {
    err << "tankgame: a run lasts 0 to 3600 seconds\n";
    return 2;
  }
  try {
    if (options.script.empty()) return Run(options, out, err).plain();
    // The whole script is checked before the game starts (or touches the profile).
    const auto steps =
        parse_script(read_script(options.script), printable(options.script.string(), 4096), options.fps);
    return Run(options, out, err).script(steps);
  } catch (const Stop& stop) {
    // Gets errors in reading or parsing the script, which already name the file, and a failed
    // screenshot of a plain run. Those raised while a script is played are caught in Run::script,
    // which can name the line.
    err << stop.message << "\n";
    return stop.status;
  } catch (const std::exception& e) {
    // The game itself failed; the run reports it rather than dying with it.
    err << "tankgame: the run failed: " << e.what() << "\n";
    return 1;
  }
}

int run_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine cl = parse_command_line(args);
  switch (cl.action) {
    case CommandLine::Action::help:
      print_help(out);
      return 0;
    case CommandLine::Action::prefs_tool:
      return run_prefs_tool(cl.prefs_args, out, err, default_profile_path());
    case CommandLine::Action::error:
      err << "tankgame: " << cl.error << "\n(see tankgame --help)\n";
      return 2;
    case CommandLine::Action::headless: {
      RunOptions options = cl.options;
      // Asks whether a profile was given, not whether the path is empty, since an empty path has
      // its own meaning: the summary shows it as a profile in memory. Replay and autopilot get
      // their options unchanged, without this default.
      if (!cl.profile_given) options.profile = default_profile_path();
      return run_headless(options, out, err);
    }
    case CommandLine::Action::replay:
      return run_replay(cl.options, out, err);
    case CommandLine::Action::autopilot:
      return run_autopilot(cl.options, out, err);
    case CommandLine::Action::window: {
      RunOptions options = cl.options;
      if (!cl.profile_given) options.profile = default_profile_path();
      return run_window(options, out, err);
    }
  }
  return 2;
}

}  // namespace app
