/*
 * Reports completed missions, and the ranks some of them earn, to the world's achievement service,
 * each as 100 percent progress. ReportMission is the static way in: it checks the mission number,
 * the sign-in and the network, then hands the work to the one shared reporter that on_start
 * registered and kept alive across scenes. Until a reporter has started, a report is dropped
 * silently. The service's answer only ends up in the log.
 */
#include "achievements/AchievementsScript.h"

#include <string>

#include "ads/DeploymentConfig.h"
#include "platform/object.h"
#include "platform/world.h"

engine::Static<engine::Ref<AchievementsScript>> AchievementsScript::instance;

namespace {

// Indexed by achievement value, as the configured ids and the stored callbacks are, so the order
// matters: mission m sits at m - 1, and the ranks follow from 15.
constexpr const char* kNames[AchievementsScript::kCount] = {
    "Mission1Completed",
    "Mission2Completed",
    "Mission3Completed",
    "Mission4Completed",
    "Mission5Completed",
    "Mission6Completed",
    "Mission7Completed",
    "Mission8Completed",
    "Mission9Completed",
    "Mission10Completed",
    "Mission11Completed",
    "Mission12Completed",
    "Mission13Completed",
    "Mission14Completed",
    "Mission15Completed",
    "SecondLieutenant",
    "FirstLieutenant",
    "Captain",
    "Major",
    "LieutenantColonel",
    "Colonel",
    "BrigadierGeneral",
    "MajorGeneral",
    "LieutenantGeneral",
    "General",
    "GeneralOfTheArmy",
    "TopTankWarrior",
};

// Signed in, and online through carrier data or a local network.
bool CanReport(engine::World& world) {
  return world.achievements().authenticated() && world.network().reachable();
}

}  // namespace

const char* AchievementsScript::Name(int value) {
  if (value < 0 || value >= kCount) return "";
  return kNames[value];
}

// Only odd missions earn a rank: mission 1 gives the first, mission 5 the one two places on, and
// mission 15 the one seven places on. Even or out-of-range missions give -1.
int AchievementsScript::RankForMission(int mission) {
  if (mission < 1 || mission > 15 || mission % 2 == 0) return -1;
  return static_cast<int>(achievementValues::SecondLieutenant) + (mission - 1) / 2;
}

void AchievementsScript::on_start() {
  // One reporter per run: a second copy (its scene visited again) steps aside.
  if (AchievementsScript* first = Instance(); first && first != this) {
    world().destroy(*this);
    return;
  }
  instance = engine::Ref<AchievementsScript>(this);
  world().keep_alive(object());
}

void AchievementsScript::checkAcheivement(achievementValues value) {
  checkAcheivement(static_cast<int>(value));
}

void AchievementsScript::checkAcheivement(int value) {
  if (value < 0 || value >= kCount) return;
  const std::string& id = DeploymentConfig::Get().achievement_ids[static_cast<size_t>(value)];
  // A reference, so the callback built on the first report is stored and reused for later reports
  // of the same value.
  std::function<void(bool)>& done = callbacks_[static_cast<size_t>(value)];
  if (!done) {
    // The answer may come after this reporter is gone; the log belongs to the world.
    engine::Log* log = &world().log();
    const std::string name = kNames[value];
    done = [log, name](bool success) {
      log->write(name + (success ? " achievement Success" : " achievement Failed"));
    };
  }
  world().achievements().report_progress(id, 100.0, done);
}

void AchievementsScript::ReportMission(engine::World& world, int mission) {
  if (mission < 1 || mission > 15) return;
  if (!CanReport(world)) return;
  if (AchievementsScript* reporter = Instance()) reporter->checkAcheivement(mission - 1);
  const int rank = RankForMission(mission);
  // The connection and the reporter are both looked up again, so the rank is not sent if either
  // went away during the mission's own report.
  if (rank < 0 || !CanReport(world)) return;
  if (AchievementsScript* reporter = Instance()) reporter->checkAcheivement(rank);
}
