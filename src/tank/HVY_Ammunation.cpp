#include "tank/HVY_Ammunation.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/world.h"

engine::Static<std::shared_ptr<HVY_Ammunation>> HVY_Ammunation::loaded_;

namespace {

void Note(const std::string& line) {
  if (engine::World* world = engine::World::current()) world->log().write(line);
}

// A number field of an entry: absent keeps the default; present, it must be a finite
// number (and a whole one in range for the integer fields).
bool ReadFloat(const nlohmann::json& entry, const char* key, float& out, std::string& why) {
  auto it = entry.find(key);
  if (it == entry.end()) return true;
  if (!it->is_number() || !std::isfinite(it->get<double>()) ||
      std::fabs(it->get<double>()) > std::numeric_limits<float>::max()) {
    why = std::string("\"") + key + "\" is not a number";
    return false;
  }
  out = static_cast<float>(it->get<double>());
  return true;
}

bool ReadInt(const nlohmann::json& entry, const char* key, int& out, std::string& why) {
  auto it = entry.find(key);
  if (it == entry.end()) return true;
  const double v = it->is_number() ? it->get<double>() : std::nan("");
  if (!std::isfinite(v) || v != std::floor(v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max()) {
    why = std::string("\"") + key + "\" is not a whole number";
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

std::optional<HVY_Ammunation> Parse(const std::string& text, std::string& why) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    why = "not valid JSON";
    return std::nullopt;
  }
  auto list = doc.is_object() ? doc.find("ammunations") : doc.end();
  if (!doc.is_object() || list == doc.end() || !list->is_array() || list->empty()) {
    why = "no \"ammunations\" list";
    return std::nullopt;
  }
  HVY_Ammunation table;
  for (const nlohmann::json& entry : *list) {
    if (!entry.is_object()) {
      why = "an ammunition entry is not an object";
      return std::nullopt;
    }
    Ammunation a;
    if (!ReadFloat(entry, "reloadTime", a.reloadTime, why) || !ReadInt(entry, "velocity", a.velocity, why) ||
        !ReadInt(entry, "recoilForce", a.recoilForce, why) ||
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
  table.ammunations.emplace_back();
  return table;
}

std::filesystem::path HVY_Ammunation::ResourcePath() {
  return std::filesystem::path(TANK_ASSETS_DIR) / "HVY Assets" / "HVY_Ammunation.json";
}

HVY_Ammunation HVY_Ammunation::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string why;
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (auto table = Parse(text.str(), why)) return *table;
  } else {
    why = "cannot be read";
  }
  Note("HVY_Ammunation: " + file.string() + " " + why + "; using the built-in ammunition");
  return Defaults();
}

HVY_Ammunation& HVY_Ammunation::Instance() {
  std::shared_ptr<HVY_Ammunation>& table = loaded_.get();
  if (!table) table = std::make_shared<HVY_Ammunation>(Load(ResourcePath()));
  return *table;
}
