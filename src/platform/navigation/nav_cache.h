#pragma once
// Private to the navigation folder: built meshes kept on disk between runs, so that a
// mission's ground is voxelised once per build of the game, not on every load.
//
// A file is named by a SHA-256 of the exact geometry, the settings and the build ids of
// the code that builds the mesh (the game and the Recast and Detour libraries): a new
// build of any of them never reads what an old one wrote. A file that cannot be trusted
// (truncated, damaged, written for other geometry) is ignored with one log line and
// written anew; a folder that cannot be written just means no cache.
#include <DetourNavMesh.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/log.h"
#include "platform/navigation/navigation_system.h"

namespace engine::nav_detail {

// TANKGAME_NAV_CACHE names the folder, or is "off"; unset, it is $XDG_CACHE_HOME/tankgame,
// else ~/.cache/tankgame. Empty when there is none, or when the program carries no build id.
std::optional<std::filesystem::path> nav_cache_dir();

using CacheKey = std::array<uint8_t, 32>;
// The processor's SHA instructions where it has them, unless asked for the plain rounds.
CacheKey sha256(const void* data, size_t size, bool plain_rounds = false);
CacheKey nav_cache_key(const NavGeometry& geometry, const NavMeshSettings& settings);

// What a mesh is made of: its grid and its tiles' Detour data, in the order they join it.
struct BuiltMesh {
  dtNavMeshParams params{};
  std::vector<std::vector<unsigned char>> tiles;
};

// Nothing when there is no file for the key; a file that fails any check is reported.
std::optional<BuiltMesh> read_cached_mesh(const std::filesystem::path& dir, const CacheKey& key, Log& log);
// Written whole or not at all (a temporary file renamed into place); failures are logged.
void write_cached_mesh(const std::filesystem::path& dir, const CacheKey& key, const BuiltMesh& mesh,
                       Log& log);

std::filesystem::path nav_cache_file(const std::filesystem::path& dir, const CacheKey& key);

}  // namespace engine::nav_detail
