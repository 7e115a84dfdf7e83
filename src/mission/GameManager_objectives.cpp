// Objectives and the end of a mission. For now only the entry points that the mission
// set-up calls; the countdown and the completion zone come with the mission-end work.
#include "mission/GameManager.h"

engine::Sequence GameManager::Timer() { co_return; }

void GameManager::Activate_CBox() {}
