#pragma once
// A marker the scene keeps on some objects; it does nothing.
#include "platform/component.h"

class NoFog : public engine::Behaviour<NoFog> {};
