// The repair button of the mission HUD.
#include <string>

#include "audio/SoundMenager.h"
#include "mission/GameManager.h"
#include "mission/PowerGenerator.h"
#include "profile/ProfileStore.h"

void GameManager::repairPlayerHealth() {
  SoundMenager::Play(&SoundMenager::buttonclick);
  int& healths = PowerGenerator::healths;
  // A count below zero (a damaged profile) buys nothing, like an empty stock.
  if (healths > 0) {
    if (engine::Image* bar = Player_health.get()) bar->set_fill_amount(1.f);
    if (engine::Image* bar = Player_healthMain.get()) bar->set_fill_amount(1.f);
    healths -= 1;
    ProfileStore::SetInt(ProfileKeys::Healths, healths);
    if (engine::Text* text = repairhealth_text.get()) text->text = std::to_string(healths);
    if (healths != 0) return;
  }
  if (engine::Text* text = repairhealth_text.get()) text->color = engine::Color::white();
}
