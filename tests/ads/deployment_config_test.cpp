/*
 * Checks how DeploymentConfig turns a JSON file into usable settings. Tests write small files into
 * a temporary directory, load them and compare the result with the built-in defaults, using the
 * log to tell whether the loader complained. The rule they pin down is that a bad entry is
 * reported and its default kept, while an absent entry keeps its default silently.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ads/DeploymentConfig.h"
#include "platform/world.h"

namespace {

class DeploymentConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = engine::World::fresh_run();
    // The process id keeps test processes running side by side from sharing, and in TearDown
    // deleting, one another's directory.
    dir_ = std::filesystem::temp_directory_path() / ("deploy-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Write(const std::string& text) {
    const auto file = dir_ / "deployment.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Each call overwrites the previous file.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // Looks through the whole log since it was last cleared, so a loop over cases must clear it
  // first.
  bool Complained() const { return world_->log().contains("DeploymentConfig:"); }

  std::unique_ptr<engine::World> world_;
  std::filesystem::path dir_;
};

void ExpectUsable(const DeploymentConfig& c) {
  // A set drops duplicates, so a size of 27 proves that the identifiers all differ.
  std::set<std::string> ids(c.achievement_ids.begin(), c.achievement_ids.end());
  EXPECT_EQ(ids.size(), 27u);
  EXPECT_FALSE(ids.count(""));
  // rfind with position 0 can match just at the start, which makes it a prefix test.
  for (const std::string* url : {&c.app_store_page, &c.developer_store_page, &c.privacy_policy_page})
    EXPECT_EQ(url->rfind("https://", 0), 0u) << *url;
  EXPECT_FALSE(c.ads_app_key.empty());
  EXPECT_FALSE(c.ads_sdk.empty());
}

}  // namespace

TEST_F(DeploymentConfigTest, TheShippedFileGivesTwentySevenIdentifiersAndThreePages) {
  const DeploymentConfig& c = DeploymentConfig::Get();
  EXPECT_FALSE(Complained());
  ExpectUsable(c);
  EXPECT_EQ(c.achievement_ids[0], "ach_mission_1");
  // The same address twice means that Get hands out one shared object.
  EXPECT_EQ(&DeploymentConfig::Get(), &c);  // read once
}

TEST_F(DeploymentConfigTest, BadFilesFallBackToTheBuiltInValues) {
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{ \"ads\": "},
      {"not an object", "[1, 2]"},
      {"section of the wrong kind", R"({"web": "https://example.com"})"},
      {"key not a text", R"({"ads": {"app_key": 12}})"},
      {"empty identifier", R"({"achievements": {"Captain": ""}})"},
      {"unknown achievement", R"({"achievements": {"Corporal": "ach_corporal"}})"},
      {"two alike", R"({"achievements": {"Captain": "same", "Major": "same"}})"},
      {"page not a web address", R"({"web": {"privacy_policy_page": "file:///etc/passwd"}})"},
      {"testing not a flag", R"({"ads": {"testing": "yes"}})"},
  };
  const DeploymentConfig defaults = DeploymentConfig::Defaults();
  ExpectUsable(defaults);
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Otherwise the complaint about the first bad file would satisfy the check for those after it.
    world_->log().clear();
    const DeploymentConfig c = DeploymentConfig::Load(Write(text));
    EXPECT_TRUE(Complained());
    // In the "two alike" case neither "same" may remain: the whole list must equal the defaults.
    EXPECT_EQ(c.achievement_ids, defaults.achievement_ids);
    EXPECT_EQ(c.ads_app_key, defaults.ads_app_key);
    EXPECT_EQ(c.privacy_policy_page, defaults.privacy_policy_page);
  }
  world_->log().clear();
  DeploymentConfig::Load(dir_ / "missing.json");
  EXPECT_TRUE(Complained());
}

// A file may name just what it changes: here the key and Major are replaced, and the rest stays as
// built in.
TEST_F(DeploymentConfigTest, AbsentEntriesKeepTheirDefaults) {
  const DeploymentConfig c = DeploymentConfig::Load(
      Write(R"({"ads": {"app_key": "k-1"}, "achievements": {"Major": "ach_major_x"}})"));
  EXPECT_FALSE(Complained());
  const DeploymentConfig d = DeploymentConfig::Defaults();
  EXPECT_EQ(c.ads_app_key, "k-1");
  // Major has index 18; its neighbour at 17 shows that the override touched no other slot there.
  EXPECT_EQ(c.achievement_ids[18], "ach_major_x");
  EXPECT_EQ(c.achievement_ids[17], d.achievement_ids[17]);
  EXPECT_EQ(c.app_store_page, d.app_store_page);
}
