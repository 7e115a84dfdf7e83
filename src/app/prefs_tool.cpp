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

struct Number {
  engine::Prefs::Kind kind = engine::Prefs::Kind::Int;
  int int_value = 0;
  float float_value = 0.f;
};

// A decimal point or an exponent makes a float; the whole word must be the number.
std::optional<Number> parse_number(std::string_view s) {
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  const char* const first = s.data();
  const char* const last = s.data() + s.size();
  Number n;
  if (s.find_first_of(".eE") != std::string_view::npos) {
    n.kind = engine::Prefs::Kind::Float;
    const auto res = std::from_chars(first, last, n.float_value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(n.float_value)) return std::nullopt;
  } else {
    const auto res = std::from_chars(first, last, n.int_value, 10);
    if (res.ec != std::errc() || res.ptr != last) return std::nullopt;
  }
  return n;
}

std::string_view kind_name(engine::Prefs::Kind k) {
  return k == engine::Prefs::Kind::Int ? "an integer" : "a float";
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
      return usage_error(err, "unknown option '" + std::string(a) + "'");
    }
  }
  if (profile.empty()) return usage_error(err, "no profile file given");
  if (i >= args.size()) return usage_error(err, "missing command");
  const std::string& command = args[i];
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());

  // Check the whole command line before touching the profile.
  std::optional<Number> number;
  bool json = false;
  if (command == "get" || command == "delete") {
    if (rest.size() != 1) return usage_error(err, command + " takes one KEY");
  } else if (command == "set") {
    if (rest.size() != 2) return usage_error(err, "set takes KEY VALUE");
    number = parse_number(rest[1]);
    if (!number) {
      err << "prefs: bad number '" << rest[1] << "' (an integer, or a float such as 0.5)\n";
      return 2;
    }
  } else if (command == "dump") {
    if (rest.size() > 1 || (rest.size() == 1 && rest[0] != "--json"))
      return usage_error(err, "dump takes only --json");
    json = rest.size() == 1;
  } else {
    return usage_error(err, "unknown command '" + command + "'");
  }

  engine::Log log;
  const auto prefs = engine::Prefs::open(profile, log);
  // Whatever the store had to say about the file (moved aside, not writable) is for the user.
  for (const auto& line : log.lines()) err << line << "\n";
  // Without a usable file the results would describe an empty or unsaved profile.
  const int status = prefs->durable() ? 0 : 1;

  if (command == "get") {
    const std::string& key = rest[0];
    if (!prefs->has(key)) {
      err << "prefs: no such key '" << key << "'\n";
      return 1;
    }
    const engine::Prefs::Kind k = prefs->kind(key);
    out << format_value({key, k, prefs->get_int(key), prefs->get_float(key)}) << "\n";
    return status;
  }

  if (command == "set" || command == "delete") {
    const std::string& key = rest[0];
    if (command == "delete") {
      if (!prefs->has(key)) {
        err << "prefs: no such key '" << key << "'\n";
        return 1;
      }
      prefs->remove(key);
    } else {
      if (prefs->has(key) && prefs->kind(key) != number->kind)
        err << "prefs: note: '" << key << "' was " << kind_name(prefs->kind(key)) << " and is now "
            << kind_name(number->kind) << "\n";
      if (number->kind == engine::Prefs::Kind::Int) prefs->set_int(key, number->int_value);
      else prefs->set_float(key, number->float_value);
    }
    if (!prefs->durable()) {
      err << "prefs: the change was NOT saved to '" << profile.string() << "'\n";
      return 1;
    }
    return 0;
  }

  // dump
  const auto entries = prefs->all();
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
    for (const auto& e : entries) out << e.key << " = " << format_value(e) << "\n";
  }
  return status;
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
