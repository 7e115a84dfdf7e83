/*
 * Zeroes the shared gem count at start and rewrites its text each frame.
 */
#include "mission/Gems_Board.h"

#include <string>

engine::Static<int> Gems_Board::gems_Counter{0};

void Gems_Board::on_start() { gems_Counter = 0; }

void Gems_Board::on_frame() {
  if (engine::Text* t = Gems.get()) t->text = std::to_string(gems_Counter.get());
}
