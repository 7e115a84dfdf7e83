#pragma once
// A small range for the player's gun: flat ground, the player's tank with the authored
// gun, a camera rig behind it, the sound manager with its target-hit source and the
// guided-step list. The mission controller is present but switched off, so that its
// fields can be set without it setting up a mission.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/SoundMenager.h"
#include "content/GunAuthoring.h"
#include "enemies/E1health.h"
#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "platform/engine.h"
#include "profile/ProfileStore.h"
#include "tank/HVY_MainCamera.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_TankGunController.h"

class GunRange : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    world_ = engine::World::fresh_run();
    ProfileStore::SelectTank(1);
  }

  engine::World& world() { return *world_; }

  // with_camera false leaves the scene without a camera rig.
  void Build(bool with_camera = true) {
    world_->build([&] {
      engine::Object& ground = world_->create("Ground");
      ground.set_position({0.f, -0.5f, 0.f});
      ground.add<engine::Collider>().set_box({400.f, 1.f, 400.f});

      engine::Object& holder = world_->create("Mission");
      holder.set_active(false);
      gm_ = &holder.add<GameManager>();
      GameManager::instance = engine::Ref<GameManager>(*gm_);

      tank_ = &world_->create("PlayerTank");
      tank_->set_tag("Player");
      auto& body = tank_->add<engine::RigidBody>();
      body.mass = 50000;
      drive_ = &tank_->add<HVY_TankController>();
      gun_ = &tank_->add<HVY_TankGunController>();
      world_->create("Hull", tank_).add<engine::Collider>().set_box({3.2f, 1.6f, 6.6f}, {0.f, 0.8f, 0.f});
      gm_->Hvy_Tank = engine::Ref<engine::Object>(*tank_);

      if (with_camera) {
        engine::Object& rig = world_->create("CameraRig");
        rig.set_position({0.f, 4.f, -10.f});
        rig.add<HVY_MainCamera>();
        world_->create("Eye", &rig).add<engine::Camera>();
      }

      engine::Object& sounds = world_->create("Sounds");
      auto& manager = sounds.add<SoundMenager>();
      auto& hit = world_->create("TargetHit", &sounds).add<engine::AudioSource>();
      hit.play_on_awake = false;
      hit.clip = engine::make_clip("TargetHit", 0.5);
      manager.targethit = engine::Ref<engine::AudioSource>(hit);

      engine::Object& steps = world_->create("GuidedSteps");
      auto& holder_steps = steps.add<LevelsFunctions>();
      for (int n = 0; n < 6; ++n) {
        engine::Object& step = world_->create("Step" + std::to_string(n), &steps);
        step.set_active(false);
        holder_steps.levelFunc.emplace_back(step);
      }
    });
    AuthorGun(*world_, *gm_);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->step(kFrame);
  }

  int Shots() const {
    int n = 0;
    for (const auto& s : world_->sounds())
      if (s.clip == "TankFire") ++n;
    return n;
  }

  // A destructible enemy: root (outline) -> body (health) -> part tagged "E1".
  E1health& Enemy(engine::Vec3 at, float health) {
    E1health* result = nullptr;
    world_->build([&] {
      engine::Object& root = world_->create("EnemyRoot");
      root.set_position(at);
      root.add<engine::Outline>().set_enabled(false);
      engine::Object& body = world_->create("EnemyBody", &root);
      result = &body.add<E1health>();
      result->e1health = health;
      engine::Object& part = world_->create("Armour", &body);
      part.set_tag("E1");
      part.add<engine::Collider>().set_box({4.f, 4.f, 1.f}, {0.f, 2.f, 0.f});
    });
    return *result;
  }

  std::unique_ptr<engine::World> world_;
  GameManager* gm_ = nullptr;
  engine::Object* tank_ = nullptr;
  HVY_TankController* drive_ = nullptr;
  HVY_TankGunController* gun_ = nullptr;
};
