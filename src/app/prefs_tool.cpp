#include "app/prefs_tool.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string_view>

#include "app/args.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace app {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsage =
    "usage: tankgame prefs [--profile FILE] get KEY | set KEY VALUE | delete KEY | dump [--json]";

int usage_error(std::ostream& err, std::string_view what) {
  err << "prefs: " << what << "\n" << kUsage << "\n";
  return 2;
}

// Shortest text that reads back as the same float, always marked as a float.
std::string format_float(float f) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, f);
  std::string s(buf, res.ptr);
  if (s.find_first_not_of("-0123456789") == std::string::npos) s += ".0";
  return s;
}

std::string format_value(const engine::Prefs::Entry& e) {
  return e.kind == engine::Prefs::Kind::Int ? std::to_string(e.int_value) : format_float(e.float_value);
}

// A key as a dump line shows it: plain when it reads unambiguously, otherwise in double
// quotes with \" \\ and \xNN, so that an odd stored key (empty, with a newline ...) can
// never pass for another line or another key.
std::string dump_key(const std::string& key) {
  const bool plain = !key.empty() && engine::printable(key, key.size()) == key &&
                     key.find_first_of(" \t\"\\=") == std::string::npos;
  if (plain) return key;
  std::string out = "\"";
  for (const char c : key) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return engine::printable(out, out.size()) + "\"";
}

std::string in_quotes(std::string_view text) {
  std::string out = "'";  // not "'" + ...: g++ 12 warns falsely about that at -O3
  out += printable(text);
  out += '\'';
  return out;
}

std::string_view kind_name(engine::Prefs::Kind k) {
  return k == engine::Prefs::Kind::Int ? "an integer" : "a float";
}

void print_dump(const std::vector<engine::Prefs::Entry>& entries, bool json, std::ostream& out) {
  if (json) {
    nlohmann::json obj = nlohmann::json::object();
    for (const auto& e : entries) {
      if (e.kind == engine::Prefs::Kind::Int) {
        obj[e.key] = e.int_value;
      } else {
        // Through the shortest float text, so that 0.1f reads 0.1 and not 0.10000000149011612.
        const std::string text = format_float(e.float_value);
        double d = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), d);
        obj[e.key] = res.ec == std::errc() ? nlohmann::json(d) : nlohmann::json(nullptr);
      }
    }
    // Keys are bytes from the file; replace what is not UTF-8 rather than throw.
    out << obj.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else {
    for (const auto& e : entries) out << dump_key(e.key) << " = " << format_value(e) << "\n";
  }
}

}  // namespace

int run_prefs_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const fs::path& default_profile) {
  fs::path profile = default_profile;
  std::size_t i = 0;
  for (; i < args.size() && args[i].starts_with("-"); ++i) {
    const std::string_view a = args[i];
    if (a == "--profile") {
      if (i + 1 >= args.size()) return usage_error(err, "--profile needs a file");
      profile = args[++i];
    } else if (a.starts_with("--profile=")) {
      profile = std::string(a.substr(10));
    } else if (a == "--help" || a == "-h") {
      out << kUsage << "\n";
      return 0;
    } else {
      return usage_error(err, "unknown option " + in_quotes(a));
    }
  }
  if (profile.empty()) return usage_error(err, "no profile file given");
  if (i >= args.size()) return usage_error(err, "missing command");
  const std::string& command = args[i];
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());

  // Check the whole command line before touching the profile.
  std::optional<PrefValue> number;
  bool json = false;
  if (command == "get" || command == "delete") {
    // Any key, so that an odd one already stored can be looked at and removed.
    if (rest.size() != 1) return usage_error(err, command + " takes one KEY");
  } else if (command == "set") {
    if (rest.size() != 2) return usage_error(err, "set takes KEY VALUE");
    if (const auto why = bad_key(rest[0])) {
      err << "prefs: " << *why << "\n";
      return 2;
    }
    std::string why;
    number = parse_pref_value(rest[1], &why);
    if (!number) {
      err << "prefs: bad number " << in_quotes(rest[1]) << " (" << why << ")\n";
      return 2;
    }
  } else if (command == "dump") {
    if (rest.size() > 1 || (rest.size() == 1 && rest[0] != "--json"))
      return usage_error(err, "dump takes only --json");
    json = rest.size() == 1;
  } else {
    return usage_error(err, "unknown command " + in_quotes(command));
  }

  // Whatever the store has to say about the file (moved aside, not writable, why a change
  // did not save) is for the user, as soon as it is said.
  engine::Log log;
  log.set_listener([&err](const std::string& line) { err << line << "\n"; });
  const std::string shown = in_quotes(profile.string());
  std::error_code ec;
  const bool exists = fs::symlink_status(profile, ec).type() != fs::file_type::not_found;

  // Reading never writes: no profile is made, nothing is moved aside or repaired.
  if (command == "get" || command == "dump" || (command == "delete" && !exists)) {
    auto prefs = engine::Prefs::open_read_only(profile, log);
    if (!exists) err << "prefs: there is no profile at " << shown << " yet\n";
    const int status = prefs ? 0 : 1;
    if (!prefs) prefs = engine::Prefs::in_memory();
    if (command != "dump") {
      const std::string& key = rest[0];
      if (!prefs->has(key)) {
        err << "prefs: no such key " << in_quotes(key) << "\n";
        return 1;
      }
      const engine::Prefs::Kind k = prefs->kind(key);
      out << format_value({key, k, prefs->get_int(key), prefs->get_float(key)}) << "\n";
      return status;
    }
    print_dump(prefs->all(), json, out);
    return status;
  }

  const auto prefs = engine::Prefs::open(profile, log);
  const std::string& key = rest[0];
  if (command == "delete") {
    if (!prefs->has(key)) {
      err << "prefs: no such key " << in_quotes(key) << "\n";
      return 1;
    }
    prefs->remove(key);
  } else {
    const engine::Prefs::Kind kind = number->is_float ? engine::Prefs::Kind::Float : engine::Prefs::Kind::Int;
    if (prefs->has(key) && prefs->kind(key) != kind)
      err << "prefs: note: " << in_quotes(key) << " was " << kind_name(prefs->kind(key)) << " and is now "
          << kind_name(kind) << "\n";
    if (number->is_float) prefs->set_float(key, number->float_value);
    else prefs->set_int(key, number->int_value);
  }
  if (!prefs->durable()) {
    err << "prefs: the change was NOT saved to " << shown << "\n";
    return 1;
  }
  return 0;
}

fs::path default_profile_path() {
  const fs::path rel = fs::path("tankgame") / "profile.db";
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / rel;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / rel;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return fs::path(pw->pw_dir) / ".local" / "share" / rel;
  return rel;
}

}  // namespace app
