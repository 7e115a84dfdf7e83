#pragma once
// Lays out 25 copies of a template on a 5 x 5 grid with unit spacing, as it starts.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"

class Instantiation : public engine::Behaviour<Instantiation> {
 public:
  engine::Ref<engine::Object> tank;

  void on_start() override;
};
