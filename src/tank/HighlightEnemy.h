#pragma once
// The aiming aid on the player's camera that marks the enemy under the aim. For now a
// component the mission switches on and off; the marking itself comes later.
#include "platform/component.h"

class HighlightEnemy : public engine::Behaviour<HighlightEnemy> {};
