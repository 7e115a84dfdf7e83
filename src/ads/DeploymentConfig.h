#pragma once
// What differs per deployment of the game: the advertising SDK's settings, the
// identifiers of the 27 achievements on the platform service, and the three outside
// web pages. Read once from assets/deployment.json on first use and kept for the run;
// a missing or unreadable file gives the built-in values (and a log line).
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/statics.h"

struct DeploymentConfig {
  static constexpr int kAchievementCount = 27;

  // Advertising SDK.
  std::string ads_sdk = "LocalAds";  // named in the start-up log lines
  std::string ads_app_key = "tank-local-app-key";
  bool ads_testing = true;

  // Platform achievement identifiers, by achievement number 0 to 26.
  std::array<std::string, kAchievementCount> achievement_ids;

  // Outside web pages.
  std::string app_store_page;        // "ratelink", the rating dialog
  std::string developer_store_page;  // "moregames" in the menu
  std::string privacy_policy_page;   // "privacypolicy" in the menu

  // The configuration of this run, read the first time it is asked for.
  static const DeploymentConfig& Get();
  // Reads a file; problems go to the running world's log and give the defaults.
  static DeploymentConfig Load(const std::filesystem::path& file);
  static DeploymentConfig Defaults();
  static std::filesystem::path ResourcePath();

 private:
  static engine::Static<std::shared_ptr<DeploymentConfig>> loaded_;
};
