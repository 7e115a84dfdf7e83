#pragma once
// The activation step shared by the zone family (LevelStarter, activatorDeactivator,
// LevelStarterArg): after a delay, switch one list of scene objects on and another off.
// Zones wake enemy groups with it, and the guided steps pop their captions in.
#include <vector>

#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"

using ActivationList = std::vector<engine::Ref<engine::Object>>;

// Start it with start_sequence on the zone's own component: it then belongs to the zone's
// object, and deactivating that object (or an ancestor) cancels it while it waits. A delay
// of 0 still resumes no earlier than the next frame. Every object of `activate` is switched
// on first, in order (a caption among them replays its pop-in), then every object of
// `deactivate`, so an object in both lists ends switched off. The lists are copies taken
// when the step starts; entries gone by the time it runs are skipped.
engine::Sequence activeDeactive(double delay, ActivationList activate, ActivationList deactivate);
