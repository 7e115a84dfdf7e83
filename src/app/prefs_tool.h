#pragma once
// `tankgame prefs`: look at and edit a profile from the command line.
//
//   tankgame prefs [--profile FILE] get KEY | set KEY VALUE | delete KEY | dump [--json]
//
// A VALUE with a decimal point or an exponent is stored as a float, otherwise as an
// integer; a KEY to set is not empty and holds no control characters. get and dump only
// read: they never create, move aside or repair a profile. Exit codes: 0 done, 1 no such
// key, a profile that cannot be read, or a change that could not be saved; 2 usage error,
// bad key or bad number.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// `args` are the words after "prefs".
int run_prefs_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::filesystem::path& default_profile);

// $XDG_DATA_HOME/tankgame/profile.db, else $HOME/.local/share/tankgame/profile.db.
std::filesystem::path default_profile_path();

}  // namespace app
