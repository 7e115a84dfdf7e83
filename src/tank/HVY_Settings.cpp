/*
 * Reads the tank's settings from a JSON file into an object that starts out with its built-in
 * values, and keeps one loaded copy for all callers. Load parses the file and passes each key
 * through a Reader, which overwrites a field when the value fits and otherwise logs a note.
 * Instance calls Load on first use and hands out the same object from then on.
 */
#include "tank/HVY_Settings.h"

#include <cmath>
#include <limits>

#include "platform/config.h"
#include "platform/world.h"

engine::Static<std::shared_ptr<HVY_Settings>> HVY_Settings::loaded_;

namespace {

// The line is dropped when no world is running, so loading settings does not depend on one.
void Note(const std::string& line) {
  if (engine::World* world = engine::World::current()) world->log().write(line);
}

// Each reader leaves the built-in value when the key is absent and notes a key that is
// present but of the wrong kind.
struct Reader {
  const engine::ConfigNode& doc;
  const std::filesystem::path& file;

  void bad(const char* key, const char* what) const {
    Note("HVY_Settings: " + file.string() + " \"" + key + "\" is not " + what + "; using the built-in value");
  }
  void number(const char* key, float& out) const {
    if (!doc.has(key)) return;
    const auto v = doc[key].number();
    // The range test comes before the cast because a double such as 1e39 does not fit a float, and
    // converting it would be undefined behaviour.
    if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) return bad(key, "a number");
    out = static_cast<float>(*v);
  }
  void positive(const char* key, float& out) const {
    // v starts as the built-in value, so an absent or refused key passes the test below without a
    // second note. This relies on the built-in value being above 0. A fixedTimeStep of 0 is noted
    // and 0.02 stays.
    float v = out;
    number(key, v);
    if (v > 0) out = v;
    else bad(key, "a positive number");
  }
  void flag(const char* key, bool& out) const {
    if (!doc.has(key)) return;
    const auto v = doc[key].boolean();
    if (!v) return bad(key, "true or false");
    out = *v;
  }
  void text(const char* key, std::string& out) const {
    if (!doc.has(key)) return;
    const auto v = doc[key].text();
    if (!v) return bad(key, "a text");
    out = *v;
  }
  template <typename E>
  void choice(const char* key, E& out, int count) const {
    if (!doc.has(key)) return;
    const auto v = doc[key].whole_number();
    // count must equal the number of enumerators, numbered from 0: with a count of 3, the values 0
    // to 2 are taken and 3 is refused.
    if (!v || *v < 0 || *v >= count) return bad(key, "a known choice");
    out = static_cast<E>(*v);
  }
};

}  // namespace

std::filesystem::path HVY_Settings::ResourcePath() {
  return engine::ConfigNode::assets_dir() / "HVY Assets" / "HVY_Settings.json";
}

HVY_Settings HVY_Settings::Load(const std::filesystem::path& file) {
  HVY_Settings s;
  std::string why;
  const auto doc = engine::ConfigNode::load(file, why);
  if (!doc || !doc->is_object()) {
    Note("HVY_Settings: " + file.string() + " " + (doc ? std::string("is not an object") : why) +
         "; using the built-in settings");
    return s;
  }
  const Reader r{*doc, file};
  r.choice("controllerType", s.controllerType, 3);
  r.choice("mobileControllerType", s.mobileControllerType, 2);
  r.flag("overrideFixedTimeStep", s.overrideFixedTimeStep);
  r.positive("fixedTimeStep", s.fixedTimeStep);
  r.positive("maxAngularVelocity", s.maxAngularVelocity);
  r.text("gasInput", s.gasInput);
  r.text("steerInput", s.steerInput);
  r.text("mainGunXInput", s.mainGunXInput);
  r.text("mainGunYInput", s.mainGunYInput);
  r.text("startEngineKB", s.startEngineKB);
  r.text("headlightsKB", s.headlightsKB);
  r.text("fireKB", s.fireKB);
  r.text("changeAmmunation", s.changeAmmunation);
  r.text("changeCameraKB", s.changeCameraKB);
  r.flag("runEngineAtAwake", s.runEngineAtAwake);
  r.flag("autoReset", s.autoReset);
  r.number("UIButtonSensitivity", s.UIButtonSensitivity);
  r.number("UIButtonGravity", s.UIButtonGravity);
  r.number("gyroSensitivity", s.gyroSensitivity);
  return s;
}

HVY_Settings& HVY_Settings::Instance() {
  std::shared_ptr<HVY_Settings>& settings = loaded_.get();
  // Callers share this object by reference, so a change made through it is seen by later callers.
  if (!settings) settings = std::make_shared<HVY_Settings>(Load(ResourcePath()));
  return *settings;
}
