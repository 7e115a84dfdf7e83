/*
 * Builds the run's configuration by laying a JSON file over the built-in defaults. Get loads it on
 * the first call and keeps the result; Load reads and parses, and falls back to Defaults as a
 * whole when anything is refused, so a file with one bad field contributes nothing. The parsing
 * helpers answer by return value and leave the reason in a shared string, which Load puts in its
 * log line.
 */
#include "ads/DeploymentConfig.h"

#include <cctype>
#include <optional>
#include <set>

#include "achievements/AchievementsScript.h"
#include "platform/config.h"
#include "platform/world.h"

engine::Static<std::shared_ptr<DeploymentConfig>> DeploymentConfig::loaded_;

namespace {

void Note(const std::string& line) {
  // With no current world the line is dropped, so a configuration can be loaded before a world
  // exists.
  if (engine::World* world = engine::World::current()) world->log().write(line);
}

bool IsWebAddress(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

// A text field of a section: absent keeps the default; present, it must be a
// non-empty string.
bool ReadText(const engine::ConfigNode& section, const std::string& key, std::string& out, std::string& why) {
  if (!section.has(key)) return true;
  const auto v = section[key].text();
  if (!v || v->empty()) {
    why = "\"" + key + "\" is not a non-empty text";
    return false;
  }
  out = *v;
  return true;
}

// A section: absent is fine (all defaults), present it must be an object.
bool Section(const engine::ConfigNode& doc, const char* key, std::string& why) {
  if (!doc.has(key) || doc[key].is_object()) return true;
  why = std::string("\"") + key + "\" is not an object";
  return false;
}

std::optional<DeploymentConfig> Parse(const engine::ConfigNode& doc, std::string& why) {
  if (!doc.is_object()) {
    why = "is not a JSON object";
    return std::nullopt;
  }
  // Fields are overwritten in this local copy, which is why absent keys keep their defaults and a
  // later refusal discards the earlier changes too.
  DeploymentConfig config = DeploymentConfig::Defaults();

  const engine::ConfigNode ads = doc["ads"];
  // The chain stops at the first failure, so the reason belongs to the first bad item.
  if (!Section(doc, "ads", why) || !ReadText(ads, "sdk", config.ads_sdk, why) ||
      !ReadText(ads, "app_key", config.ads_app_key, why))
    return std::nullopt;
  if (ads.has("testing")) {
    const auto testing = ads["testing"].boolean();
    if (!testing) {
      why = "\"testing\" is not true or false";
      return std::nullopt;
    }
    config.ads_testing = *testing;
  }

  const engine::ConfigNode ids = doc["achievements"];
  if (!Section(doc, "achievements", why)) return std::nullopt;
  for (const std::string& key : ids.keys()) {
    int number = -1;
    for (int v = 0; v < DeploymentConfig::kAchievementCount; ++v)
      if (key == AchievementsScript::Name(v)) number = v;
    if (number < 0) {
      why = "names an unknown achievement \"" + key + "\"";
      return std::nullopt;
    }
    if (!ReadText(ids, key, config.achievement_ids[static_cast<size_t>(number)], why)) return std::nullopt;
  }
  // The service tells achievements apart by identifier only.
  std::set<std::string> seen(config.achievement_ids.begin(), config.achievement_ids.end());
  if (seen.size() != config.achievement_ids.size()) {
    why = "gives two achievements the same identifier";
    return std::nullopt;
  }

  const engine::ConfigNode web = doc["web"];
  if (!Section(doc, "web", why) || !ReadText(web, "app_store_page", config.app_store_page, why) ||
      !ReadText(web, "developer_store_page", config.developer_store_page, why) ||
      !ReadText(web, "privacy_policy_page", config.privacy_policy_page, why))
    return std::nullopt;
  for (const std::string* url :
       {&config.app_store_page, &config.developer_store_page, &config.privacy_policy_page}) {
    if (!IsWebAddress(*url)) {
      why = "has a page that is not a web address: \"" + *url + "\"";
      return std::nullopt;
    }
  }
  return config;
}

}  // namespace

DeploymentConfig DeploymentConfig::Defaults() {
  DeploymentConfig config;
  for (int v = 0; v < kAchievementCount; ++v) {
    std::string id;
    // Values 0 to 14 become "ach_mission_1" to "ach_mission_15"; the ranks start at 15.
    if (v < 15) {
      id = "ach_mission_" + std::to_string(v + 1);
    } else {
      id = "ach_rank";  // "MajorGeneral" -> "ach_rank_major_general"
      for (const char* c = AchievementsScript::Name(v); *c; ++c) {
        // The name's leading capital also gets an underscore, which separates it from "ach_rank".
        // The unsigned casts are needed because these character functions are undefined for
        // negative values.
        if (std::isupper(static_cast<unsigned char>(*c))) id += '_';
        id += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      }
    }
    config.achievement_ids[static_cast<size_t>(v)] = id;
  }
  config.app_store_page = "https://example.com/store/apps/tank-battle";
  config.developer_store_page = "https://example.com/store/developer/tank-studio";
  config.privacy_policy_page = "https://example.com/tank-studio/privacy-policy";
  return config;
}

std::filesystem::path DeploymentConfig::ResourcePath() {
  return engine::ConfigNode::assets_dir() / "deployment.json";
}

DeploymentConfig DeploymentConfig::Load(const std::filesystem::path& file) {
  std::string why;
  if (auto doc = engine::ConfigNode::load(file, why)) {
    if (auto config = Parse(*doc, why)) return *config;
  } else if (why != "cannot be read") {
    why = "is not a JSON object";
  }
  Note("DeploymentConfig: " + file.string() + " " + why + "; using the built-in configuration");
  return Defaults();
}

const DeploymentConfig& DeploymentConfig::Get() {
  std::shared_ptr<DeploymentConfig>& config = loaded_.get();
  // Assigns through the reference into the static slot. A fallback to the defaults is kept as
  // well, so a bad file is reported once and not read again.
  if (!config) config = std::make_shared<DeploymentConfig>(Load(ResourcePath()));
  return *config;
}
