#pragma once
// On the first scene of the application: starts the advertising SDK and hands over to
// the menu (scene index 1) after 3, 5 or 7 seconds, showing an advertisement on the way
// when one is ready in time.
#include "platform/component.h"
#include "platform/sequence.h"

class AdsInit : public engine::Behaviour<AdsInit> {
 public:
  static constexpr int kMenuSceneIndex = 1;

  void on_start() override;
  engine::Sequence waitt();
};
