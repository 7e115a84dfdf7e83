#include "mission/Complete.h"

engine::Static<int> Complete::EnemyCount{0};
