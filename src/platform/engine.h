#pragma once
// The engine layer in one include: where a reader of the game starts.
//
//   World        objects, frame loop, time, scenes, input, services   world.h
//   Object       name, tag, layer, active flag, hierarchy, transform   object.h
//   Component    the game's logic and its moments; Behaviour<T>        component.h
//   Sequence     timed sequences (co_await wait(s)) and delayed calls  sequence.h
//   Ref<T>       references that read none once their target is gone   entity.h
//   Static<T>    process-wide fields reset by a fresh run              statics.h
//   Random       the run's one random source, seeded per run           random.h
//   widgets, audio, render, animation models; physics and navigation; the profile
//   store; outside services.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/navigation/navigation.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/render_settings.h"
#include "platform/sequence.h"
#include "platform/services.h"
#include "platform/statics.h"
#include "platform/widgets.h"
#include "platform/world.h"
