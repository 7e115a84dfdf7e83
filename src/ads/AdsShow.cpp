/*
 * Forwards the button to the show-only pattern and ignores its answer.
 */
#include "ads/AdsShow.h"

#include "ads/AdPlacements.h"

void AdsShow::ShowAd() { AdPlacements::ShowOnly(world(), AdPlacements::kAdsShow); }
