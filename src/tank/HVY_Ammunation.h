#pragma once
// The ammunition types shared by every gun, read once from the configuration resource
// "HVY Assets/HVY_Ammunation" on first use and kept for the whole run. A missing or
// unreadable resource gives one type with the built-in values (and a log line).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/statics.h"

struct Ammunation {
  std::string name = "HE Shell";           // shown on the HUD
  engine::Ref<engine::Object> projectile;  // shell template, from the scene
  float reloadTime = 3;                    // seconds between shots; type 0 follows the tank's upgrades
  int velocity = 250;                      // muzzle speed
  int recoilForce = 50000;                 // impulse on the hull
  engine::Ref<engine::Object> explosion;   // explosion template, from the scene
  float explosionForce = 20000;
  float explosionRadius = 5;
  int lifeTimeOfTheProjectile = 5;  // seconds before an untouched shell explodes
  std::shared_ptr<const engine::AudioClip> fireSoundClip;
  engine::Ref<engine::Object> groundSmoke;  // optional
  engine::Ref<engine::Object> fireSmoke;    // optional
};

class HVY_Ammunation {
 public:
  std::vector<Ammunation> ammunations;

  // The table of this run, read from the resource the first time it is asked for.
  static HVY_Ammunation& Instance();
  // Reads a table from a file; problems go to the running world's log and give the
  // built-in table.
  static HVY_Ammunation Load(const std::filesystem::path& file);
  static HVY_Ammunation Defaults();
  static std::filesystem::path ResourcePath();

 private:
  static engine::Static<std::shared_ptr<HVY_Ammunation>> loaded_;
};
