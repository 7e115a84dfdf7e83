#include "enemies/EnemyShooting.h"

engine::Static<bool> EnemyShooting::enemyTeritory{false};
