#pragma once
// Outside services the game talks to, each with the local implementation used here:
// advertising, achievements, network reachability, web pages.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Log;

// Local advertising SDK. Records every call so that placements can be checked.
class Ads {
 public:
  enum class Mode { always_ready, never_ready, ready_after };
  struct Call {
    std::string what;  // "initialize", "is_loaded", "show", "cache"
    std::string placement;
    double at_seconds = 0;
    bool result = false;
  };

  void configure(Mode mode, double ready_after_seconds = 0) {
    mode_ = mode;
    ready_after_ = ready_after_seconds;
  }
  Mode mode() const { return mode_; }
  // Unscaled seconds since the run began; the world keeps this up to date.
  void set_clock(double seconds) { clock_ = seconds; }

  void initialize(const std::string& app_key);
  bool is_loaded(const std::string& placement = "");
  // Shows when one is loaded; answers whether it was shown.
  bool show(const std::string& placement = "");
  void cache(const std::string& placement = "");

  bool initialized() const { return initialized_; }
  const std::vector<Call>& calls() const { return calls_; }
  int shown_count() const;

 private:
  bool ready() const;
  Mode mode_ = Mode::always_ready;
  double ready_after_ = 0;
  double clock_ = 0;
  bool initialized_ = false;
  std::vector<Call> calls_;
};

// Local achievements service: signed in or not; reports answer through a callback.
class Achievements {
 public:
  struct Report {
    std::string id;
    double progress = 0;
    bool success = false;
  };
  void set_authenticated(bool signed_in) { authenticated_ = signed_in; }
  bool authenticated() const { return authenticated_; }
  // The local service fails reports while signed out or offline.
  void set_fail_reports(bool fail) { fail_reports_ = fail; }
  void report_progress(const std::string& id, double progress, const std::function<void(bool)>& done);
  const std::vector<Report>& reports() const { return reports_; }

 private:
  bool authenticated_ = true;
  bool fail_reports_ = false;
  std::vector<Report> reports_;
};

// Network reachability: a real look at the machine's interfaces unless overridden.
class Network {
 public:
  enum class Reachability { not_reachable, carrier_data, local_area_network };
  Reachability reachability() const;
  bool reachable() const { return reachability() != Reachability::not_reachable; }
  void override_reachable(std::optional<bool> on) { override_ = on; }

 private:
  std::optional<bool> override_;
};

// Opens web pages in the user's browser without a shell; headless runs only log them.
class WebPages {
 public:
  void set_headless(bool headless) { headless_ = headless; }
  void open(const std::string& url, Log& log);
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  bool headless_ = true;
  std::vector<std::string> opened_;
};

}  // namespace engine
