#pragma once
// The navigation mesh cache for a benchmark: off, so that a build is measured, or a
// folder of the run's own, removed at exit, so that the player's cache is never touched.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline void bench_nav_cache(bool on) {
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bench_nav_cache-" + std::to_string(::getpid()));
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  ::setenv("TANKGAME_NAV_CACHE", on ? folder.path.c_str() : "off", 1);
}
