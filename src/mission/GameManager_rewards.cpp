// The mission reward: the coins written every frame once the mission is won, the tally
// that counts the four lines up on the victory panel, and the double-coins offer.
#include <cmath>
#include <string>

#include "ads/AdPlacements.h"
#include "audio/SoundMenager.h"
#include "mission/Coin_board.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/animation.h"
#include "platform/object_list.h"
#include "profile/ProfileStore.h"

using engine::lists::at;
using engine::lists::set_active;

namespace {

constexpr double kTallyStepSeconds = 0.05;
constexpr double kBeforeTotalSeconds = 0.4;

// The four lines: where each starts, its step and where it ends.
constexpr int kRewardFirst = 100, kRewardStep = 50, kRewardLast = 1000;
constexpr int kUnitsStep = 25;
constexpr int kHealthStep = 5;
constexpr int kBonusStep = 20, kBonusLast = 200;
// Each line stops one step past its last shown value: 50 + 25 + 5 + 20.
constexpr int kOvershoot = kRewardStep + kUnitsStep + kHealthStep + kBonusStep;

// Halves go to the even neighbour: 62.5 is 62, 63.5 is 64.
int RoundHalfEven(double x) {
  const double low = std::floor(x);
  const double rest = x - low;
  double r = low;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(low, 2.0) != 0.0)) r = low + 1;
  return static_cast<int>(r);
}

engine::AudioSource* CoinSound() {
  SoundMenager* sounds = SoundMenager::Singlton();
  return sounds ? sounds->coin.get() : nullptr;
}

void RestartTweens(engine::Object* o) {
  if (!o) return;
  for (const auto& c : o->components())
    if (auto* tween = dynamic_cast<engine::Tween*>(c.get()); tween && !tween->destroyed()) tween->restart();
}

}  // namespace

// The profile holds the starting coins plus the reward from the second frame of the
// completion sequence on; the first frame writes the starting coins unchanged.
void GameManager::CoinBookkeeping() {
  if (!score) return;
  Coin_board::coins_counter = total_score;
  ProfileStore::SetInt(ProfileKeys::coins, FinalScore + total_score);
  total_score = totalreward + final_health + Complete::final_destroyedunits;
}

engine::Sequence GameManager::Tally() {
  const engine::Image* bar = Player_health.get();
  temp_health = (bar ? bar->fill_amount() : 0.f) * 100.f;
  final_health = RoundHalfEven(temp_health);
  co_await CountTallyLine(TallyLine::Reward, i, kRewardFirst, kRewardStep, kRewardLast);
  co_await CountTallyLine(TallyLine::Units, j, 0, kUnitsStep, Complete::final_destroyedunits);
  co_await CountTallyLine(TallyLine::Health, k, 0, kHealthStep, final_health);
  co_await CountTallyLine(TallyLine::Bonus, s, 0, kBonusStep, kBonusLast);
  start_sequence(addition());
}

engine::Sequence GameManager::CountTallyLine(size_t line, int& counter, int first, int step, int last) {
  for (counter = first; counter <= last; counter += step) {
    set_active(MissionCompletionReward_Panel, line, true);
    co_await engine::wait(kTallyStepSeconds);
    if (engine::Text* shown = at(MissionCompletionReward, line)) shown->text = std::to_string(counter);
    if (counter == last) {
      RestartLineTweens(line);
      if (engine::AudioSource* coin = CoinSound()) coin->play();
    }
  }
}

void GameManager::RestartLineTweens(size_t line) const {
  if (engine::Text* text = at(MissionCompletionReward, line)) RestartTweens(&text->object());
  if (engine::Image* coin = at(MissionCompleteCoinAnim, line)) RestartTweens(&coin->object());
}

engine::Sequence GameManager::addition() {
  if (engine::AudioSource* coin = CoinSound()) coin->stop();
  co_await engine::wait(kBeforeTotalSeconds);
  total_score = i + j + k + s - kOvershoot;
  if (engine::Text* shown = at(MissionCompletionReward, TallyLine::Total))
    shown->text = std::to_string(total_score);
  RestartLineTweens(TallyLine::Total);
  if (AdPlacements::DoubleCoinsOfferVisible(world(), ProfileStore::GetInt(ProfileKeys::x2coins)))
    set_active(MissionCompletionReward_Panel, RewardPanel::DoubleCoinsOffer, true);
  // The mission is over: this also ends mission 12's countdown and the wave clocks.
  stop_all_sequences();
}

void GameManager::Doublecoins() {
  // The reward follows the show call; nothing waits for the advertisement to end.
  if (AdPlacements::DoubleCoins(world())) rewardedDouble();
}

void GameManager::rewardedDouble() {
  score = false;
  total_score = (i + j + k + s) * 2 - 2 * kOvershoot;
  ProfileStore::SetInt(ProfileKeys::coins, FinalScore + total_score);
  if (engine::Text* shown = at(MissionCompletionReward, TallyLine::Total))
    shown->text = std::to_string(total_score);
  Coin_board::coins_counter = total_score;
  set_active(MissionCompletionReward_Panel, RewardPanel::DoubleCoinsOffer, false);
}

void GameManager::checkCoinscollectedAnalytics() {}
