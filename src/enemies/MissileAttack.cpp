#include "enemies/MissileAttack.h"

engine::Static<bool> MissileAttack::highlighted{false};
engine::Static<engine::Ref<engine::Object>> MissileAttack::Enemy_Targets;
