#pragma once
// Private to the navigation folder: building a tiled Detour mesh with Recast.
#include <DetourNavMesh.h>

#include <memory>

#include "platform/log.h"
#include "platform/navigation/navigation_system.h"

namespace engine::nav_detail {

struct NavMeshFree {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshFree>;

// Empty when nothing in the geometry can be walked on. Read from the mesh cache when it
// holds this geometry (see nav_cache.h), else built and kept there; its trouble is logged.
NavMeshPtr build_nav_mesh(const NavGeometry& geometry, const NavMeshSettings& settings, Log& log);

}  // namespace engine::nav_detail
