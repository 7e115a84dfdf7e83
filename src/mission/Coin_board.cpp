/*
 * Rewrites the label every frame from a shared counter, zeroed at start.
 */
#include "mission/Coin_board.h"

#include <string>

engine::Static<int> Coin_board::coins_counter{0};

void Coin_board::on_start() { coins_counter = 0; }

void Coin_board::on_frame() {
  if (engine::Text* t = score.get()) t->text = std::to_string(coins_counter.get());
}
