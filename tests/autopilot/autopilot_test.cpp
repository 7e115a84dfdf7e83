// The autopilot as a player: the menu's steps on staged profiles, a short mission won
// through the controls, its report line, and the record of that run played back without
// the autopilot (matching, and tampered with).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/play_input.h"
#include "app/record.h"
#include "app/runner.h"
#include "app/scenes.h"
#include "autopilot/Autopilot.h"
#include "autopilot/MenuPilot.h"
#include "content/MenuScene.h"
#include "content/MissionScene.h"
#include "platform/input_feed.h"
#include "platform/prefs.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

namespace fs = std::filesystem;
// In the order the lines give their keys.
using json = nlohmann::ordered_json;

constexpr double kFrame = 1.0 / 60.0;

// ---------------------------------------------------------------------------
// The menu, from a staged profile to the mission it starts.

struct MenuCase {
  const char* name;
  std::vector<std::pair<const char*, int>> profile;
  int mission;  // the card it should open
  // The profile as the mission starts: what was bought shows here.
  std::vector<std::pair<const char*, int>> after;
};

class MenuSteps : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuSteps, StartsTheNextUnlockedMissionAfterBuyingWhatTheCoinsPay) {
  const MenuCase& c = GetParam();
  auto world = engine::World::fresh_run({{}, true, false, 1});
  app::register_scenes(*world);
  for (const auto& [key, value] : c.profile) world->prefs().set_int(key, value);
  engine::InputFeed feed;
  feed.set_key_buttons(app::KeyButtons());
  feed.send(*world, engine::InputEvent::canvas_size(engine::canvas_size_for(1280, 720)));
  ASSERT_TRUE(world->load_scene_now(kMenuSceneName));

  autopilot::Autopilot pilot({});
  // The menu asks for a few taps a second: a minute is plenty.
  while (world->scene_name() == kMenuSceneName && world->unscaled_time() < 60) {
    for (const engine::InputEvent& e : pilot.frame(*world)) feed.send(*world, e);
    app::BeforeFrame(*world, feed);
    world->step(kFrame);
  }
  ASSERT_EQ(world->scene_name(), kMissionSceneName) << "still in the menu: " << pilot.status();
  const engine::Prefs& prefs = world->prefs();
  EXPECT_EQ(prefs.get_int("claim"), 1);
  EXPECT_EQ(prefs.get_int("LevelNo"), c.mission);
  EXPECT_EQ(prefs.get_int("presentTankPlayed"), 7) << "the mission is played with tank 8";
  for (const auto& [key, value] : c.after) EXPECT_EQ(prefs.get_int(key), value) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Campaign, MenuSteps,
    ::testing::Values(
        // The first start: the welcome reward (3000) pays the first two attack levels of
        // tank 8 (1000, 1500; the stored value of level L is 21 + L), and mission 1 is the
        // only one open.
        MenuCase{"FreshProfile", {}, 1, {{"coins", 500}, {"Attack7", 23}, {"Armour7", 0}}},
        // Coins short of every price (a purchase needs more than the price): nothing is
        // bought, the last unlocked mission plays.
        MenuCase{"NothingAffordable",
                 {{"claim", 1},
                  {"LockOpened", 6},
                  {"Levelcompleted", 5},
                  {"coins", 1000},
                  {"tank8", 8},
                  {"presentTankPlayed", 7}},
                 6,
                 {{"coins", 1000}, {"Attack7", 0}}},
        // Tank 8 has every upgrade: the coins buy the cheapest tank for sale (tank 2, 3000),
        // the hangar goes back to tank 8, and a mission far along the list is found.
        MenuCase{"TankBoughtOnceUpgradesAreDone",
                 {{"claim", 1},
                  {"enableScroll", 1},
                  {"LockOpened", 13},
                  {"Levelcompleted", 12},
                  {"coins", 3200},
                  {"Attack7", 24},
                  {"Armour7", 24},
                  {"FireSpeed7", 24},
                  {"Speed7", 24}},
                 13,
                 {{"coins", 200}, {"buy_neverActiveT2", 1}, {"buy_neverActiveT4", 0}}},
        // Every mission's card is reached where the list stands after the one before.
        MenuCase{
            "Mission7", {{"claim", 1}, {"enableScroll", 1}, {"LockOpened", 7}, {"Levelcompleted", 6}}, 7, {}},
        MenuCase{"Mission10",
                 {{"claim", 1}, {"enableScroll", 1}, {"LockOpened", 10}, {"Levelcompleted", 9}},
                 10,
                 {}},
        MenuCase{"Mission11",
                 {{"claim", 1}, {"enableScroll", 1}, {"LockOpened", 11}, {"Levelcompleted", 10}},
                 11,
                 {}},
        MenuCase{"Mission15",
                 {{"claim", 1}, {"enableScroll", 1}, {"LockOpened", 15}, {"Levelcompleted", 14}},
                 15,
                 {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A try that runs too long is paused and counted lost, retried from the panel, and the
// campaign gives up after its cap of tries in a row, saying so.
TEST(CampaignRetries, ALostMissionIsRetriedUpToTheCapThenTheCampaignStops) {
  auto world = engine::World::fresh_run({{}, true, false, 1});
  app::register_scenes(*world);
  for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{
           {"claim", 1}, {"LockOpened", 4}, {"Levelcompleted", 3}, {"tank8", 8}, {"presentTankPlayed", 7}})
    world->prefs().set_int(key, value);
  engine::InputFeed feed;
  feed.send(*world, engine::InputEvent::canvas_size(engine::canvas_size_for(1280, 720)));
  ASSERT_TRUE(world->load_scene_now(kMenuSceneName));

  autopilot::Plan plan;
  plan.attempts = 2;
  plan.mission_time_limit = 4;
  autopilot::Autopilot pilot(plan);
  std::vector<autopilot::MissionReport> reports;
  while (!pilot.done() && world->unscaled_time() < 120) {
    for (const engine::InputEvent& e : pilot.frame(*world)) feed.send(*world, e);
    app::BeforeFrame(*world, feed);
    world->step(kFrame);
    for (auto& r : pilot.take_finished()) reports.push_back(std::move(r));
  }
  ASSERT_TRUE(pilot.done()) << pilot.status();
  EXPECT_TRUE(pilot.gave_up());
  ASSERT_EQ(reports.size(), 2u);
  for (const autopilot::MissionReport& r : reports) {
    EXPECT_EQ(r.mission, 4);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.why, "out of time");
    EXPECT_GE(r.game_seconds, 4);
  }
  EXPECT_EQ(pilot.stopped(), "mission 4 lost 2 times in a row (out of time): the campaign gives up");
  EXPECT_EQ(world->prefs().get_int("LockOpened"), 4);
}

// A check names every object by its path, a path met before with "#N" (N the objects of
// that path before it), in scene order; more objects than the walk's first table holds.
TEST(PoseCheckKeys, SamePathsAreToldApartInSceneOrder) {
  auto world = engine::World::fresh_run();
  for (int i = 0; i < 2; ++i) {
    engine::Object& a = world->create("A");
    world->create("B", &a);
    world->create("B", &a);
  }
  engine::Object& many = world->create("Many");
  for (int i = 0; i < 3000; ++i) world->create(i % 2 ? "Odd" : "Tank " + std::to_string(i), &many);

  app::PoseCheck check;
  check.take(*world);
  std::vector<std::string> keys;
  for (const auto& e : check.objects) keys.emplace_back(check.key(e));
  ASSERT_EQ(keys.size(), 6u + 1 + 3000);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
            (std::vector<std::string>{"A", "A/B", "A/B#1", "A#1", "A/B#2", "A/B#3"}));
  EXPECT_EQ(keys[7], "Many/Tank 0");
  EXPECT_EQ(keys[8], "Many/Odd");
  EXPECT_EQ(keys.back(), "Many/Odd#1499");
  // The same scene walked again by the same check: the same keys and the same hash.
  const std::uint64_t total = check.total;
  check.take(*world);
  EXPECT_EQ(check.total, total);
  EXPECT_EQ(check.key(check.objects[5]), "A/B#3");
}

// ---------------------------------------------------------------------------
// Mission 1 played by the autopilot, recorded, and played back without it.

class RecordedMission : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ =
        fs::temp_directory_path() / ("tankgame-autopilot-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Result {
    int status;
    std::string out, err;
  };
  Result play_mission_one() {
    app::RunOptions o;
    o.autopilot = true;
    o.mission = 1;
    o.seed = 1;
    o.record = dir_ / "run.record";
    o.report = dir_ / "report.jsonl";
    std::ostringstream out, err;
    const int status = app::run_autopilot(o, out, err);
    return {status, out.str(), err.str()};
  }
  Result replay(const fs::path& record) {
    app::RunOptions o;
    o.replay = record;
    std::ostringstream out, err;
    const int status = app::run_replay(o, out, err);
    return {status, out.str(), err.str()};
  }
  std::vector<json> lines(const fs::path& file) {
    std::vector<json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(json::parse(line));
    return out;
  }
  // The record with its lines passed through `edit` (which may drop one by returning
  // null), written next to it.
  fs::path tampered(const std::function<json(json)>& edit) {
    const fs::path to = dir_ / "tampered.record";
    std::ofstream out(to);
    for (json& j : lines(dir_ / "run.record"))
      if (json e = edit(std::move(j)); !e.is_null()) out << e.dump() << "\n";
    return to;
  }

  fs::path dir_;
};

TEST_F(RecordedMission, WonThroughTheControlsReportedAndReplayedWithoutTheAutopilot) {
  const Result run = play_mission_one();
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<json> report = lines(dir_ / "report.jsonl");
  ASSERT_EQ(report.size(), 2u);
  const json& line = report[0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : line.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"mission", "tank", "result", "game_seconds", "wall_seconds",
                                            "shots", "hits", "kills", "damage_taken", "repairs", "airstrikes",
                                            "coins_before", "coins_after", "bought", "resident_kb"}));
  EXPECT_EQ(line["mission"], 1);
  EXPECT_EQ(line["tank"], 8);
  EXPECT_EQ(line["result"], "won");
  EXPECT_GT(line["game_seconds"].get<double>(), 0);
  // The reward: 1200, the health left in percent, 150 a target destroyed.
  EXPECT_GE(line["coins_after"].get<int>() - line["coins_before"].get<int>(), 1200);
  const json& total = report[1];
  EXPECT_EQ(total["total"], true);
  EXPECT_EQ(total["won"], 1);
  EXPECT_EQ(total["lost"], 0);
  EXPECT_EQ(total["stopped"], "mission 1 won");
  EXPECT_GT(total["real_time_ratio"].get<double>(), 0);
  EXPECT_GT(total["resident_kb_at_end"].get<long>(), 0);

  // Played again from its input events alone, the run ends the same: every pose check
  // and the profile (the mission won and mission 2 open) bit for bit.
  const Result again = replay(dir_ / "run.record");
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("replay: matches the record"), std::string::npos) << again.out;
  const json end = lines(dir_ / "run.record").back();
  ASSERT_TRUE(end.value("end", false));
  bool opened = false;
  for (const json& e : end["profile"]) opened = opened || (e["key"] == "LockOpened" && e["int"] == 2);
  EXPECT_TRUE(opened) << end["profile"].dump();
}

// The first tank at level 0 with nothing in stock, the worst a newcomer can bring, wins
// the missions that were once lost to it: chasers (8, 9, 12), the castle (7), the finale
// (15). Repairs it spends are kits it picked up on the way.
class TankOne : public RecordedMission, public ::testing::WithParamInterface<int> {};

TEST_P(TankOne, WinsFromAnEmptyStock) {
  const fs::path profile = dir_ / "profile.db";
  {
    engine::Log log;
    auto prefs = engine::Prefs::open(profile, log);
    ASSERT_TRUE(prefs);
    prefs->set_int("tank1", 1);
    prefs->set_int("presentTankPlayed", 0);
    prefs->set_int("LockOpened", 15);
  }
  app::RunOptions o;
  o.autopilot = true;
  o.mission = GetParam();
  o.seed = 1;
  o.profile = profile;
  o.report = dir_ / "report.jsonl";
  std::ostringstream out, err;
  ASSERT_EQ(app::run_autopilot(o, out, err), 0) << err.str();
  const std::vector<json> report = lines(dir_ / "report.jsonl");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0]["tank"], 1);
  EXPECT_EQ(report[0]["result"], "won") << report[0].dump();
}

INSTANTIATE_TEST_SUITE_P(HardMissions, TankOne, ::testing::Values(7, 8, 9, 12, 15),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "Mission" + std::to_string(i.param);
                         });

TEST_F(RecordedMission, ATamperedRecordSaysWhereItFirstDiffers) {
  ASSERT_EQ(play_mission_one().status, 0);
  // The drive stick's first touch left out: the tank stays where it starts, and the first
  // check after that frame names what moved.
  std::uint64_t dropped_at = 0;
  const Result stick = replay(tampered([&](json j) -> json {
    if (!dropped_at && j.value("e", "") == "fd") {
      dropped_at = j["f"].get<std::uint64_t>();
      return nullptr;
    }
    return j;
  }));
  ASSERT_GT(dropped_at, 0u);
  EXPECT_EQ(stick.status, 1) << stick.out << stick.err;
  const std::string prefix = "replay: differs after frame ";
  const auto at = stick.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << stick.out;
  const std::uint64_t frame = std::stoull(stick.out.substr(at + prefix.size()));
  EXPECT_GE(frame, dropped_at);
  EXPECT_LT(frame, dropped_at + 2 * app::kCheckEveryFrames) << stick.out;
  EXPECT_NE(stick.out.find("stands elsewhere"), std::string::npos) << stick.out;

  // The poses all match but the record's last profile says otherwise: the key is named.
  const Result coins = replay(tampered([](json j) -> json {
    if (j.value("end", false))
      for (json& e : j["profile"])
        if (e["key"] == "coins") e["int"] = e["int"].get<int>() + 1;
    return j;
  }));
  EXPECT_EQ(coins.status, 1);
  EXPECT_NE(coins.out.find("the profile differs at the end: coins is 1300, the record has 1301"),
            std::string::npos)
      << coins.out;

  // A record cut short says so, with the checks that matched up to there.
  const Result cut = replay(tampered([](json j) -> json { return j.value("end", false) ? json() : j; }));
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.out.find("the record breaks off after frame"), std::string::npos) << cut.out;
}

}  // namespace
