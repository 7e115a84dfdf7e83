/*
 * Turns a call into one timed activation step.
 */
#include "enemies/LevelStarterArg.h"

void LevelStarterArg::ActiveDeactiveOnClick() {
  start_sequence(activeDeactive(timer, activator, deactivator));
}
