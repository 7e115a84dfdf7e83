#include "mission/PowerGenerator.h"

#include <string>

#include "mission/GameManager.h"
#include "platform/widgets.h"
#include "profile/ProfileStore.h"

engine::Static<int> PowerGenerator::airStrikes{0};
engine::Static<int> PowerGenerator::healths{0};
engine::Static<engine::Ref<engine::Object>> PowerGenerator::Enemy_Targets;

namespace {

void Show(const engine::Ref<engine::Text>& text, int count, bool in_stock) {
  engine::Text* t = text.get();
  if (!t) return;
  t->text = std::to_string(count);
  t->color = in_stock ? engine::Color::green() : engine::Color::white();
}

}  // namespace

void PowerGenerator::checkPowersPrefs() {
  healths = ProfileStore::GetInt(ProfileKeys::Healths);
  airStrikes = ProfileStore::GetInt(ProfileKeys::Airstrikes);
  GameManager* manager = GameManager::Instance();
  if (!manager) return;
  Show(manager->repairhealth_text, healths, healths >= 1);
  Show(manager->airStrikes_text, airStrikes, airStrikes > 0);
}

void PowerGenerator::on_start() { Enemy_Targets = dumy; }

void PowerGenerator::randomlyGene() {
  // The roll and the drops come with the supply drops; nothing drops until then.
}
