/*
 * Turns the command line into a CommandLine value and supplies strict checks for numbers,
 * preference values and keys. The parser works in stages: the prefs tool and help leave early, a
 * loop then validates each option by itself and stores its value, and the closing checks refuse
 * bad combinations and choose the action. Those closing checks run in the order replay, autopilot,
 * headless, window, and each assumes that the earlier modes are ruled out. The first problem found
 * ends the parse and comes back as an error action with its message.
 */
#include "app/args.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <set>

#include "platform/log.h"

namespace app {

namespace {

// "+5" becomes "5", while "+-5" and a lone "+" stay as they are and are then rejected by
// from_chars.
std::string_view without_plus(std::string_view s) {
  // from_chars takes no '+'; a second sign after it is not a number.
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  return s;
}

}  // namespace

std::optional<double> parse_real(std::string_view word) {
  const std::string_view s = without_plus(word);
  if (s.empty()) return std::nullopt;
  double v = 0;
  const char* const last = s.data() + s.size();
  // Reads plain and exponent notation, so "1e3" is 1000, independent of the locale. from_chars
  // stops at the first character it cannot use, so the end pointer must be compared too: "1.5x"
  // would otherwise pass as 1.5.
  const auto res = std::from_chars(s.data(), last, v, std::chars_format::general);
  // Out of range (1e999) and "nan"/"inf" are not numbers a script means.
  if (res.ec != std::errc() || res.ptr != last || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parse_whole(std::string_view word) {
  const std::string_view s = without_plus(word);
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  const char* const last = s.data() + s.size();
  // "12.0" stops at the point and is refused, and a number beyond 64 bits sets the error code
  // instead of wrapping.
  const auto res = std::from_chars(s.data(), last, v, 10);
  if (res.ec != std::errc() || res.ptr != last) return std::nullopt;
  return v;
}

// The spelling decides the type, not the value: "1" is stored as an integer, "1.0" and "1e0" as
// floats. The reason is written only on refusal, and the pointer may be null.
std::optional<PrefValue> parse_pref_value(std::string_view word, std::string* why) {
  const auto refuse = [&](const char* reason) -> std::optional<PrefValue> {
    if (why) *why = reason;
    return std::nullopt;
  };
  PrefValue p;
  // Words such as "inf" and "nan" hold none of these characters, so they take the integer path and
  // are refused there.
  if (word.find_first_of(".eE") != std::string_view::npos) {
    const auto d = parse_real(word);
    if (!d) return refuse("an integer, or a float such as 0.5");
    // What a float cannot hold is refused rather than stored as infinity or as 0.
    if (std::fabs(*d) > std::numeric_limits<float>::max()) return refuse("too large for a float");
    p.is_float = true;
    p.float_value = static_cast<float>(*d);
    // "1e-50" is a valid double but turns into 0 as a float, so it is refused; "0.0" passes
    // because the double is 0 as well.
    if (p.float_value == 0.f && *d != 0) return refuse("too small for a float");
    return p;
  }
  const auto w = parse_whole(word);
  if (!w) return refuse("an integer, or a float such as 0.5");
  // The range is tested on the 64-bit value, before the narrowing cast: 2147483648 parses but is
  // refused here.
  if (*w < std::numeric_limits<int>::min() || *w > std::numeric_limits<int>::max())
    return refuse("an integer from -2147483648 to 2147483647");
  p.int_value = static_cast<int>(*w);
  return p;
}

std::string printable(std::string_view word, std::size_t max_length) {
  return engine::printable(word, max_length);
}

// The answer is the complaint: an empty optional means that the key is acceptable.
std::optional<std::string> bad_key(std::string_view key) {
  if (key.empty()) return "a key cannot be empty";
  for (const char c : key) {
    // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would count as
    // control characters without this conversion.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "a key cannot hold control characters ('" + printable(key) + "')";
  }
  return std::nullopt;
}

void print_help(std::ostream& out) {
  // Only the default seed is filled in from its constant. The other limits and defaults in the
  // text are literals, so they must be edited by hand when the constants change.
  out << R"(usage: tankgame [--profile FILE] [--seconds S] [--size WxH] [--fullscreen] [--seed N]
       tankgame --headless [--profile FILE] [--fps N] [--seconds S] [--script FILE] [--seed N]
                [--size WxH]
       tankgame --screenshot FILE [--size WxH] [--profile FILE] [--fps N] [--seconds S] [--script FILE]
                  [--seed N]
       tankgame --headless --autopilot [--mission N | --campaign] [--seed N] [--report FILE]
                [--record FILE] [--profile FILE] [--fps N] [--size WxH]
       tankgame --headless --replay FILE [--profile FILE]
       tankgame prefs [--profile FILE] get KEY | set KEY VALUE | delete KEY | dump [--json]
       tankgame --help

  (no mode)       play in a window (needs a display); --seconds ends the run, F11 or
                  Alt+Enter toggles full screen. Keys: WASD or the arrows drive, Space
                  fires, V changes the camera, Q calls the airstrike, R repairs,
                  Escape pauses and resumes, the right mouse button swings the view
  --headless      play the start-up scene without a window, at a fixed frame rate and as
                  fast as the machine allows, then print a summary of what happened
  --profile FILE  the profile to play with (default $XDG_DATA_HOME/tankgame/profile.db,
                  else ~/.local/share/tankgame/profile.db)
  --fps N         frames per second, 1 to 1000 (default 60)
  --seconds S     how long to run, 0 to 3600 (default: until the game quits, at most 30 s);
                  not with --script, where the script decides
  --screenshot FILE  run as --headless does, then draw the last frame offscreen into a
                  PNG file (without --seconds or --script: after the first frame)
  --size WxH      pixels of the window or the screenshot (default 1280x720); headless, the
                  window the screens are laid out for (the dump's rects, pointer steps)
  --script FILE   follow a script of player actions and checks instead; no scene is loaded
                  until its first `load`. stdout then carries only what `dump` prints (one
                  JSON object a line) and the summary goes to stderr
  --seed N        seed of the run's random rolls (supply drops ...), a whole number from 0
                  up (default )" +
             std::to_string(engine::Random::kDefaultSeed) + R"(); the same seed plays the same run
  --record FILE   write the run's seed, starting profile and every input event with its
                  frame into FILE, with checks of the game's state, for --replay (a window,
                  an autopilot or a plain --headless run; not with --script)
  --replay FILE   play a record again without its player and say whether it ends in the
                  same state (exit 0) or where it first differs (exit 1); the recorded
                  profile is rebuilt in memory, or in --profile FILE when it is new
  --autopilot     the game plays itself through the player's controls: --mission N plays
                  mission N (1 to 15) with the profile's tank; --campaign (the default)
                  starts from a fresh profile at the start-up scene, goes through the menu
                  and plays missions 1 to 15 in order, retrying a lost one (four tries in
                  a row at most), buying upgrades and tanks with the coins won. The profile
                  is kept in memory unless --profile names one (new or empty for --campaign)
  --report FILE   the autopilot's report, one JSON line per mission played and a closing
                  line with the totals (default: the output)

Script: one step a line; blank lines and comments (a word starting with #) are ignored;
a word with spaces goes in double quotes. Waits run frames in unscaled time, so they also
pass while the game is paused. press, slider, pointer and key are the input of the next
frame and run that frame; expect checks at once, between frames.
  prefs set KEY VALUE          store an integer, or a float when VALUE has a decimal point
                               or an exponent (KEY not empty, no control characters)
  load SCENE                   by name or index; takes effect at the end of the next frame
  wait SECONDS                 run ceil(SECONDS * fps) frames
  frames N                     run N frames
  press HANDLER [ARG]          click the first active, interactable button bound to them
  slider PATH VALUE            drag the slider at the object path PATH to VALUE
  pointer down|move|up X Y     pointer input
  key down|up NAME             key input
  axis NAME VALUE              set an input axis from the next frame on (runs no frame)
  ads ready|never              make the advertising service always or never ready
  network on|off               make the network reachable or not
  expect pref KEY VALUE        numbers compare by value; a missing key reads 0
  expect scene NAME
  expect active PATH true|false
  expect text PATH STRING      STRING is the rest of the line after one space, exactly
  dump                         print the state of the game as one JSON object
  screenshot FILE              draw the current frame offscreen into a PNG file

Exit status: 0 done, 1 an expect failed (or the game quit before the script ended, or
progress could not be saved to the profile), 2 a usage or script error, reported as
FILE:LINE: what is wrong.

Resources are read from $TANKGAME_ASSETS when set, else from share/tankgame beside the
executable's bin/ folder (an installed game), else, run from its build tree, from the
source tree's assets/.
)";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  // Returns a copy of the result with whatever options were stored so far, so a caller must look
  // at the action before using the options.
  auto fail = [&](std::string why) {
    cl.action = CommandLine::Action::error;
    cl.error = std::move(why);
    return cl;
  };
  // Recognised only as the first word. The rest is handed over unparsed, so "prefs --help" goes to
  // the tool and does not print this program's help.
  if (!args.empty() && args[0] == "prefs") {
    cl.action = CommandLine::Action::prefs_tool;
    cl.prefs_args.assign(args.begin() + 1, args.end());
    return cl;
  }
  // Scanned before any option is validated, so help wins over mistakes elsewhere on the line, and
  // even over a value: "--script -h" prints the help.
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      cl.action = CommandLine::Action::help;
      return cl;
    }

  bool headless = false;
  bool fps_given = false;
  bool campaign = false;
  // Holds the names of the options that take a value, for the combination checks below. The plain
  // switches are not entered; they have their own flags.
  std::set<std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view word = args[i];
    std::optional<std::string> inline_value;
    // Splits at the first equals sign only, so "--script=a=b" names the file "a=b".
    if (const auto eq = word.find('='); word.starts_with("--") && eq != std::string_view::npos) {
      inline_value = std::string(word.substr(eq + 1));
      word = word.substr(0, eq);
    }
    const std::string name(word);
    if (name == "--headless" || name == "--fullscreen" || name == "--autopilot" || name == "--campaign") {
      if (inline_value) return fail(name + " takes no value");
      if (name == "--headless") headless = true;
      else if (name == "--fullscreen") cl.options.fullscreen = true;
      else if (name == "--autopilot") cl.options.autopilot = true;
      else campaign = true;
      continue;
    }
    // Every option that takes a value must be listed here and also have its own branch below. A
    // name added only here would fall into the final else and be read as seconds.
    if (name != "--profile" && name != "--fps" && name != "--seconds" && name != "--script" &&
        name != "--screenshot" && name != "--size" && name != "--seed" && name != "--record" &&
        name != "--replay" && name != "--mission" && name != "--report")
      return fail("unknown option '" + printable(args[i]) + "'");
    // Repeating an option is accepted, and the later value replaces the earlier one.
    given.insert(name);
    std::string value;
    if (inline_value) {
      value = *inline_value;
    } else {
      // A following word with two dashes counts as the next option, so such a value needs the form
      // with an equals sign. A single dash is let through: "--seed -5" reaches the range check and
      // gets its more exact message.
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) return fail(name + " needs a value");
      // Advancing the index consumes the value, which keeps the loop from reading it as an option.
      value = args[++i];
    }
    if (name == "--record" || name == "--replay" || name == "--report") {
      // The nested conditional that follows selects the field itself, and the value is assigned to
      // whichever one it picks.
      if (value.empty()) return fail(name + " needs a file");
      (name == "--record"   ? cl.options.record
       : name == "--replay" ? cl.options.replay
                            : cl.options.report) = value;
    } else if (name == "--mission") {
      const auto n = parse_whole(value);
      if (!n || *n < 1 || *n > kMissions)
        return fail("--mission takes a mission from 1 to " + std::to_string(kMissions) + ", not '" +
                    printable(value) + "'");
      cl.options.mission = static_cast<int>(*n);
    } else if (name == "--profile") {
      if (value.empty()) return fail("--profile needs a file");
      cl.options.profile = value;
      cl.profile_given = true;
    } else if (name == "--script") {
      if (value.empty()) return fail("--script needs a file");
      cl.options.script = value;
    } else if (name == "--screenshot") {
      if (value.empty()) return fail("--screenshot needs a file");
      cl.options.screenshot = value;
    } else if (name == "--size") {
      // "1280x720" gives 1280 and 720. Without an "x" both parts stay empty, and in "1x2x3" the
      // second part is "2x3", which is not a whole number; both are refused below.
      const auto x = value.find('x');
      const auto w =
          x == std::string::npos ? std::nullopt : parse_whole(std::string_view(value).substr(0, x));
      const auto h =
          x == std::string::npos ? std::nullopt : parse_whole(std::string_view(value).substr(x + 1));
      if (!w || !h || *w < kMinSize || *h < kMinSize || *w > kMaxSize || *h > kMaxSize)
        return fail("--size takes WIDTHxHEIGHT in pixels, each " + std::to_string(kMinSize) + " to " +
                    std::to_string(kMaxSize) + ", not '" + printable(value) + "'");
      // The casts to int rely on the bounds check just above.
      cl.options.width = static_cast<int>(*w);
      cl.options.height = static_cast<int>(*h);
    } else if (name == "--seed") {
      // Parsed as a signed 64-bit number, so the largest seed that can be given is
      // 9223372036854775807.
      const auto n = parse_whole(value);
      if (!n || *n < 0) return fail("--seed takes a whole number from 0 up, not '" + printable(value) + "'");
      cl.options.seed = static_cast<std::uint64_t>(*n);
    } else if (name == "--fps") {
      const auto n = parse_whole(value);
      if (!n || *n < 1 || *n > kMaxFps)
        return fail("--fps takes a whole number from 1 to " + std::to_string(kMaxFps) + ", not '" +
                    printable(value) + "'");
      cl.options.fps = static_cast<int>(*n);
      // The stored rate alone cannot tell a default from an explicit "--fps 60", and the window
      // check at the end has to refuse the latter.
      fps_given = true;
    } else {
      // Only --seconds is left at this point. Fractions are accepted, unlike in the other numeric
      // options.
      const auto s = parse_real(value);
      if (!s || *s < 0 || *s > kMaxRunSeconds)
        return fail("--seconds takes a number of seconds from 0 to 3600, not '" + printable(value) + "'");
      cl.options.seconds = *s;
    }
  }
  // From here on the whole line has been read, so the combination checks do not depend on the
  // order of the options.
  if (cl.options.seconds && !cl.options.script.empty())
    return fail("--seconds does not go with --script: the script decides how long the run lasts");
  // Finds the first listed option that was given, in the order of the list and not of the command
  // line. It can only see names recorded in the set, so a switch such as --campaign has to be
  // tested separately.
  const auto refuse_with = [&](const std::string& mode,
                               std::initializer_list<const char*> names) -> std::optional<std::string> {
    for (const char* n : names)
      if (given.count(n)) return std::string(n) + " does not go with " + mode;
    return std::nullopt;
  };
  // Tested before autopilot, so asking for both is answered with the replay message.
  if (!cl.options.replay.empty()) {
    if (!headless) return fail("--replay plays without a window: add --headless");
    if (cl.options.autopilot || campaign)
      return fail("--replay plays the record's events, not the autopilot");
    // --profile is left out of this list on purpose of the mode: a replay may rebuild the recorded
    // profile in a named file.
    if (const auto why = refuse_with("--replay: the record holds the run's options",
                                     {"--script", "--seconds", "--screenshot", "--fps", "--size", "--seed",
                                      "--record", "--mission", "--report"}))
      return fail(*why);
    cl.action = CommandLine::Action::replay;
    return cl;
  }
  // Seed, frame rate, size, profile, record and report stay allowed here; what is refused are the
  // options that would end or steer the run differently.
  if (cl.options.autopilot) {
    if (!headless) return fail("--autopilot plays without a window: add --headless");
    if (const auto why = refuse_with("--autopilot", {"--script", "--seconds", "--screenshot"}))
      return fail(*why);
    if (cl.options.fullscreen) return fail("--fullscreen is for the window, not for --autopilot");
    // The campaign switch is not stored in the result: --autopilot alone and --autopilot
    // --campaign come out the same, and only a stored mission changes the run.
    if (campaign && cl.options.mission)
      return fail("--campaign plays every mission: it does not go with --mission");
    cl.action = CommandLine::Action::autopilot;
    return cl;
  }
  // Neither replay nor autopilot applies any more, so these options would have no effect. The
  // message names the first one present, in the order campaign, mission, report.
  if (campaign || cl.options.mission || !cl.options.report.empty())
    return fail(std::string(campaign             ? "--campaign"
                            : cl.options.mission ? "--mission"
                                                 : "--report") +
                " is for --autopilot runs");
  if (!cl.options.record.empty() && !cl.options.script.empty())
    return fail(
        "--record does not go with --script: a script's prefs and place steps are not a player's input");
  // A screenshot is drawn offscreen at the end of a headless-style run.
  if (headless || !cl.options.screenshot.empty()) {
    if (cl.options.fullscreen)
      return fail("--fullscreen is for the window, not for --headless or --screenshot");
    // A screenshot request gets this action even without --headless; the stored file name is what
    // tells the two apart.
    cl.action = CommandLine::Action::headless;
    return cl;
  }
  // Reached only when neither --headless nor --screenshot was given, since both returned above.
  if (!cl.options.script.empty()) return fail("--script needs --headless or --screenshot");
  if (fps_given) return fail("--fps is for --headless runs: the window runs on real time");
  // What remains is a window run, which may still carry a profile, seconds, size, seed, record
  // file or full screen.
  cl.action = CommandLine::Action::window;
  return cl;
}

}  // namespace app
