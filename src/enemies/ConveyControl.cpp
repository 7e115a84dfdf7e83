#include "enemies/ConveyControl.h"

engine::Static<engine::Ref<ConveyControl>> ConveyControl::instance;

void ConveyControl::on_awake() { instance = engine::Ref<ConveyControl>(this); }
