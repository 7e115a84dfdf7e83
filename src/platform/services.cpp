/*
 * Stands in locally for the outside services. Advertising and achievements decide each answer from
 * configured state and record the request along with its result, so refused ones can be inspected
 * too. Network looks at the machine's interfaces unless an override is set, and web pages are
 * either logged or handed to the desktop's opener.
 */
#include "platform/services.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "platform/log.h"

// Passed to the spawned process so that it inherits this one's environment.
extern char** environ;

namespace engine {

bool Ads::ready() const {
  if (!initialized_) return false;
  switch (mode_) {
    case Mode::always_ready:
      return true;
    case Mode::never_ready:
      return false;
    case Mode::ready_after:
      // Set to 5 seconds, this is false at 4.9 and true from 5.0 on, provided initialize() was
      // called.
      return clock_ >= ready_after_;
  }
  return false;
}

void Ads::initialize(const std::string& app_key) {
  initialized_ = true;
  calls_.push_back({"initialize", app_key, clock_, true});
}

bool Ads::is_loaded(const std::string& placement) {
  const bool r = ready();
  calls_.push_back({"is_loaded", placement, clock_, r});
  return r;
}

bool Ads::show(const std::string& placement) {
  const bool r = ready();
  calls_.push_back({"show", placement, clock_, r});
  return r;
}

void Ads::cache(const std::string& placement) { calls_.push_back({"cache", placement, clock_, true}); }

int Ads::shown_count() const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [](const Call& c) { return c.what == "show" && c.result; }));
}

void Achievements::report_progress(const std::string& id, double progress,
                                   const std::function<void(bool)>& done) {
  const bool ok = authenticated_ && !fail_reports_;
  reports_.push_back({id, progress, ok});
  // The callback runs before this method returns and after the report is stored, so it can already
  // see it in reports().
  if (done) done(ok);
}

Network::Reachability Network::reachability() const {
  if (override_) return *override_ ? Reachability::local_area_network : Reachability::not_reachable;
  // Any interface that is up, running and not the loopback counts as a local network.
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return Reachability::not_reachable;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    // getifaddrs may list an interface without an address.
    if (!a->ifa_addr) continue;
    const unsigned flags = a->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) found = true;
  }
  // The list belongs to the caller and must be freed whether or not a match was found.
  freeifaddrs(list);
  return found ? Reachability::local_area_network : Reachability::not_reachable;
}

void WebPages::open(const std::string& url, Log& log) {
  // Recorded before the check, so opened() includes refused addresses as well.
  opened_.push_back(url);
  // Searching backwards from position 0 can match only at the very start, making this a prefix
  // test.
  const bool web_address = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web_address) {
    log.write("web: refused to open '" + url + "': not a web address");
    return;
  }
  if (headless_) {
    log.write("web: open " + url);
    return;
  }
  // The address is one argument to xdg-open, never a shell command line.
  pid_t pid = 0;
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  // Zero means the process was started, not that a page was shown.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    log.write("web: could not open " + url);
  else log.write("web: open " + url);
}

}  // namespace engine
