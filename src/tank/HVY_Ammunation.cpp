/*
 * Builds the ammunition table from a configuration file and hands out one shared copy. Instance
 * calls Load on first use, Load has Parse check the document entry by entry, and any failure ends
 * in Defaults with the reason logged. The reason travels through one string that the first failing
 * step fills. Only plain values are read; the templates, smoke and sound of a type are left empty
 * here.
 */
#include "tank/HVY_Ammunation.h"

#include <cmath>
#include <limits>
#include <optional>

#include "platform/config.h"
#include "platform/world.h"

engine::Static<std::shared_ptr<HVY_Ammunation>> HVY_Ammunation::loaded_;

namespace {

// With no running world there is no log, and the line is dropped.
void Note(const std::string& line) {
  if (engine::World* world = engine::World::current()) world->log().write(line);
}

// A number field of an entry: absent keeps the default; present, it must be a finite
// number (and a whole one in range for the integer fields).
bool ReadFloat(const engine::ConfigNode& entry, const char* key, float& out, std::string& why) {
  if (!entry.has(key)) return true;
  const auto v = entry[key].number();
  // The size check comes before the cast, since converting a value too large for a float is
  // undefined.
  if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) {
    why = std::string("\"") + key + "\" is not a number";
    return false;
  }
  out = static_cast<float>(*v);
  return true;
}

bool ReadText(const engine::ConfigNode& entry, const char* key, std::string& out, std::string& why) {
  if (!entry.has(key)) return true;
  const auto v = entry[key].text();
  if (!v) {
    why = std::string("\"") + key + "\" is not text";
    return false;
  }
  out = *v;
  return true;
}

bool ReadInt(const engine::ConfigNode& entry, const char* key, int& out, std::string& why) {
  if (!entry.has(key)) return true;
  const auto v = entry[key].whole_number();
  if (!v) {
    why = std::string("\"") + key + "\" is not a whole number";
    return false;
  }
  out = *v;
  return true;
}

// All or nothing: one bad entry rejects the whole table, so the types never shift to other indexes
// because an entry was skipped.
std::optional<HVY_Ammunation> Parse(const engine::ConfigNode& doc, std::string& why) {
  const engine::ConfigNode list = doc["ammunations"];
  if (!doc.is_object() || !list.is_array() || list.size() == 0) {
    why = "no \"ammunations\" list";
    return std::nullopt;
  }
  HVY_Ammunation table;
  for (const engine::ConfigNode& entry : list.items()) {
    if (!entry.is_object()) {
      why = "an ammunition entry is not an object";
      return std::nullopt;
    }
    // Starts with the built-in values, so an entry holding only a name is valid and keeps 3 s of
    // reload and a velocity of 250.
    Ammunation a;
    // The chain stops at the first bad field, so the reason names that one.
    if (!ReadText(entry, "name", a.name, why) || !ReadFloat(entry, "reloadTime", a.reloadTime, why) ||
        !ReadInt(entry, "velocity", a.velocity, why) || !ReadInt(entry, "recoilForce", a.recoilForce, why) ||
        !ReadFloat(entry, "explosionForce", a.explosionForce, why) ||
        !ReadFloat(entry, "explosionRadius", a.explosionRadius, why) ||
        !ReadInt(entry, "lifeTimeOfTheProjectile", a.lifeTimeOfTheProjectile, why))
      return std::nullopt;
    table.ammunations.push_back(std::move(a));
  }
  return table;
}

}  // namespace

HVY_Ammunation HVY_Ammunation::Defaults() {
  HVY_Ammunation table;
  // One default entry, so the table has a type 0 even without a file.
  table.ammunations.emplace_back();
  return table;
}

std::filesystem::path HVY_Ammunation::ResourcePath() {
  return engine::ConfigNode::assets_dir() / "HVY Assets" / "HVY_Ammunation.json";
}

HVY_Ammunation HVY_Ammunation::Load(const std::filesystem::path& file) {
  std::string why;
  if (auto doc = engine::ConfigNode::load(file, why))
    if (auto table = Parse(*doc, why)) return *table;
  Note("HVY_Ammunation: " + file.string() + " " + why + "; using the built-in ammunition");
  return Defaults();
}

HVY_Ammunation& HVY_Ammunation::Instance() {
  std::shared_ptr<HVY_Ammunation>& table = loaded_.get();
  // A fallback table is kept just like a read one, so a failed file is not tried again while the
  // pointer is set.
  if (!table) table = std::make_shared<HVY_Ammunation>(Load(ResourcePath()));
  // Callers get the shared table itself, so a change made through this reference is seen by every
  // later caller.
  return *table;
}
