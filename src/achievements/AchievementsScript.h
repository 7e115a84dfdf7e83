#pragma once
// Reports won missions and ranks to the platform achievements service. One reporter
// for the run: it starts on the first scene and survives scene loads, so every later
// visit of the mission scene reaches it through AchievementsScript::instance.
//
// Nothing is remembered: winning a mission again reports its achievements again.
#include <array>
#include <functional>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/statics.h"

namespace engine {
class World;
}

class AchievementsScript : public engine::Behaviour<AchievementsScript> {
 public:
  enum class achievementValues : int {
    Mission1Completed = 0,
    Mission2Completed,
    Mission3Completed,
    Mission4Completed,
    Mission5Completed,
    Mission6Completed,
    Mission7Completed,
    Mission8Completed,
    Mission9Completed,
    Mission10Completed,
    Mission11Completed,
    Mission12Completed,
    Mission13Completed,
    Mission14Completed,
    Mission15Completed,
    SecondLieutenant,
    FirstLieutenant,
    Captain,
    Major,
    LieutenantColonel,
    Colonel,
    BrigadierGeneral,
    MajorGeneral,
    LieutenantGeneral,
    General,
    GeneralOfTheArmy,
    TopTankWarrior,
  };
  static constexpr int kCount = 27;

  // The one reporter, set when its object starts; none before that.
  static engine::Static<engine::Ref<AchievementsScript>> instance;
  static AchievementsScript* Instance() { return instance.get().get(); }

  void on_start() override;

  // Reports one achievement as complete (progress 100). Numbers outside 0 to 26 do
  // nothing. The service's answer writes "<name> achievement Success" or
  // "<name> achievement Failed" to the log.
  void checkAcheivement(achievementValues value);
  void checkAcheivement(int value);

  // The won mission's reports, for the completion bookkeeping: mission M's completion,
  // then for odd M its rank. Each report only when the player is signed in and the
  // network is reachable (asked again before each); without a reporter nothing is sent.
  static void ReportMission(engine::World& world, int mission);

  // The value's name as it appears in the log lines; empty outside 0 to 26.
  static const char* Name(int value);
  // Mission M's rank (odd M from 1 to 15), or -1.
  static int RankForMission(int mission);

 private:
  // One completion callback per achievement, made on its first report.
  std::array<std::function<void(bool)>, kCount> callbacks_;
};
