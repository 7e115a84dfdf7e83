#include "enemies/EbulletExplusion.h"

#include "ads/AdPlacements.h"
#include "audio/SoundMenager.h"
#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/object_list.h"
#include "platform/widgets.h"
#include "profile/TankStats.h"

engine::Static<engine::Ref<EbulletExplusion>> EbulletExplusion::instance;
engine::Static<int> EbulletExplusion::Adfail{0};

void EbulletExplusion::on_awake() { instance = engine::Ref<EbulletExplusion>(this); }

void EbulletExplusion::activeFail() {
  GameManager* mission = GameManager::Instance();
  if (!mission) return;
  engine::lists::set_active(mission->AllPannels, Panel::Failure, true);
  engine::lists::set_all_active(mission->Enemies, false);
  SoundMenager::Play(&SoundMenager::fail);
  engine::lists::set_active(mission->Map, false);
  AdPlacements::MissionFailed(mission->world(), Adfail);
}

void EbulletExplusion::CheckArmourConTank(int tank) {
  const std::optional<float> share = TankStats::SelectedArmour(tank);
  if (!share) return;
  GameManager* mission = GameManager::instance.get().get();
  if (!mission) return;
  // Each bar loses the share from its own fill; the fill stays within 0 to 1.
  if (engine::Image* health = mission->Player_health.get())
    health->set_fill_amount(health->fill_amount() - *share);
  if (engine::Image* health = mission->Player_healthMain.get())
    health->set_fill_amount(health->fill_amount() - *share);
}

void EbulletExplusion::CheckArmourConTank1() { CheckArmourConTank(1); }
void EbulletExplusion::CheckArmourConTank2() { CheckArmourConTank(2); }
void EbulletExplusion::CheckArmourConTank3() { CheckArmourConTank(3); }
void EbulletExplusion::CheckArmourConTank4() { CheckArmourConTank(4); }
void EbulletExplusion::CheckArmourConTank5() { CheckArmourConTank(5); }
void EbulletExplusion::CheckArmourConTank6() { CheckArmourConTank(6); }
void EbulletExplusion::CheckArmourConTank7() { CheckArmourConTank(7); }
void EbulletExplusion::CheckArmourConTank8() { CheckArmourConTank(8); }
