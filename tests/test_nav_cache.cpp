// Part of every test program: the meshes the tests build are kept in the build tree,
// never in the player's cache (programs the tests start inherit the setting).
#include <cstdlib>

namespace {

const bool kTestNavCache = [] {
  return ::setenv("TANKGAME_NAV_CACHE", TANK_BUILD_DIR "/test-nav-cache", 1) == 0;
}();

}  // namespace
