#pragma once
// Private to the navigation folder: building a tiled Detour mesh with Recast.
#include <DetourNavMesh.h>

#include <memory>

#include "platform/navigation/navigation_system.h"

namespace engine::nav_detail {

struct NavMeshFree {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshFree>;

// Empty when nothing in the geometry can be walked on.
NavMeshPtr build_nav_mesh(const NavGeometry& geometry, const NavMeshSettings& settings);

}  // namespace engine::nav_detail
