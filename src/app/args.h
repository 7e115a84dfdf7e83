#pragma once
// Reading numbers and the command line: strict, so that a typo is an error and not a
// silently different run.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/runner.h"

namespace app {

inline constexpr int kMissions = 15;

// A finite number; the whole word must be the number ("1.5", "-2", "3e2", "+4").
std::optional<double> parse_real(std::string_view word);
// A whole number in decimal digits only, no exponent ("120", "-3").
std::optional<std::int64_t> parse_whole(std::string_view word);

// A profile value: a decimal point or an exponent makes it a float. The one reader of
// values for the profile tool and the runner's scripts; `why` tells what was wrong.
struct PrefValue {
  bool is_float = false;
  int int_value = 0;
  float float_value = 0.f;
};
std::optional<PrefValue> parse_pref_value(std::string_view word, std::string* why = nullptr);

// Why a key may not be written (empty, or with control characters that would forge
// lines in a dump), or none for a good one. Stored odd keys can still be read and deleted.
std::optional<std::string> bad_key(std::string_view key);

// The word as it may be shown in a message: control bytes escaped, long words cut.
std::string printable(std::string_view word, std::size_t max_length = 80);

// What the command line asks for.
struct CommandLine {
  enum class Action { help, headless, window, replay, autopilot, prefs_tool, error };
  Action action = Action::error;
  RunOptions options;                   // for headless and window
  bool profile_given = false;           // else the default profile
  std::vector<std::string> prefs_args;  // for prefs_tool: the words after "prefs"
  std::string error;                    // for error
};
CommandLine parse_command_line(const std::vector<std::string>& args);

void print_help(std::ostream& out);

}  // namespace app
