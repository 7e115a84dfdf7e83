#pragma once
// A button's advertisement: shows one when it is ready, nothing otherwise.
#include "platform/component.h"

class AdsShow : public engine::Behaviour<AdsShow> {
 public:
  void ShowAd();
};
