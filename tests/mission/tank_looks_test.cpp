// The selected tank's looks, flag and attack value at mission start, and the guided
// missions' attack rules.
#include <string>

#include "mission/Complete.h"
#include "mission_fixture.h"
#include "platform/render.h"

namespace {

struct TankCase {
  int tank;
  const char* attack_key;
  int attack_value;  // stored upgrade value
  int attack;        // expected damage per shell
  std::string body, track, hull, turret, tyre;
  int flag;
};

void PrintTo(const TankCase& c, std::ostream* os) { *os << "tank " << c.tank; }

const TankCase kTanks[] = {
    {1, "Attack", 0, 20, "TankMat0", "TankMat2", "Tank1_Hull", "Tank1_Turret", "TankMat0", 1},
    {1, "Attack", 3, 34, "TankMat0", "TankMat2", "Tank1_Hull", "Tank1_Turret", "TankMat0", 1},
    // Tank 2 wears the tank as authored.
    {2, "Attack1", 4, 20, "Tank2_Body", "Tank2_Track", "Tank2_Hull", "Tank2_Turret", "Tank2_Track", 0},
    {3, "Attack2", 9, 80, "TankMat1", "TankMat3", "Tank3_Hull", "Tank3_Turret", "TankMat1", 2},
    // Another tank's upgrade value is level 0 for this one.
    {4, "Attack3", 2, 20, "TankMat5", "TankMat3", "Tank4_Hull", "Tank4_Turret", "TankMat1", 2},
    {5, "Attack4", 14, 50, "TankMat6", "TankMat3", "Tank5_Hull", "Tank5_Turret", "TankMat1", 2},
    {6, "Attack5", 0, 25, "TankMat7", "TankMat3", "Tank6_Hull", "Tank6_Turret", "TankMat1", 2},
    {7, "Attack6", 21, 100, "TankMat8", "TankMat3", "Tank7_Hull", "Tank7_Turret", "TankMat1", 2},
    {8, "Attack7", 22, 25, "TankMat9", "TankMat3", "Tank8_Hull", "Tank8_Turret", "TankMat1", 2},
};

std::string MaterialOf(const engine::Ref<engine::Object>& o) {
  return o->get<engine::Renderer>()->material()->name;
}
std::string MeshOf(const engine::Ref<engine::Object>& o) { return o->get<engine::MeshFilter>()->mesh->name; }

class EveryTank : public MissionSceneTest, public ::testing::WithParamInterface<TankCase> {};

TEST_P(EveryTank, GetsItsLooksFlagAndAttack) {
  const TankCase& c = GetParam();
  prefs().set_int(c.attack_key, c.attack_value);
  GameManager& gm = Load(4, c.tank);
  EXPECT_EQ(gm.presentTank, c.tank - 1);
  EXPECT_EQ(GameManager::PlayerAttack, c.attack);
  EXPECT_EQ(MaterialOf(gm.OriginalMeshes[0]), c.body);
  EXPECT_EQ(MaterialOf(gm.OriginalMeshes[1]), c.body);
  EXPECT_EQ(MaterialOf(gm.OriginalMeshes[2]), c.track);
  EXPECT_EQ(MaterialOf(gm.OriginalMeshes[3]), c.track);
  EXPECT_EQ(MeshOf(gm.OriginalMeshes[0]), c.hull);
  EXPECT_EQ(MeshOf(gm.OriginalMeshes[1]), c.turret);
  for (const auto& tyre : gm.AllTyresMeshes) EXPECT_EQ(MaterialOf(tyre), c.tyre);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ActiveSelf(gm.flags[static_cast<size_t>(i)]), i == c.flag) << i;
}

INSTANTIATE_TEST_SUITE_P(Tanks, EveryTank, ::testing::ValuesIn(kTanks),
                         [](const ::testing::TestParamInfo<TankCase>& p) {
                           return "Tank" + std::to_string(p.param.tank) + "Value" +
                                  std::to_string(p.param.attack_value);
                         });

TEST_F(MissionSceneTest, TankIndexOutsideTheHangarChangesNothing) {
  GameManager::PlayerAttack = 77;
  prefs().set_int("LevelNo", 4);
  prefs().set_int("presentTankPlayed", 8);
  prefs().set_int("tank1", 1);
  GameManager& gm = LoadAsStored();
  EXPECT_EQ(GameManager::PlayerAttack, 77);
  EXPECT_EQ(MaterialOf(gm.OriginalMeshes[0]), "Tank2_Body");
  EXPECT_EQ(MeshOf(gm.OriginalMeshes[0]), "Tank2_Hull");
  for (const auto& flag : gm.flags) EXPECT_FALSE(ActiveSelf(flag));
}

// A stale profile: "presentTankPlayed" says tank 1 but no selected-tank key says so.
TEST_F(MissionSceneTest, StaleSelectionGivesLooksButKeepsTheOldAttack) {
  GameManager::PlayerAttack = 55;
  prefs().set_int("LevelNo", 4);
  prefs().set_int("presentTankPlayed", 0);
  GameManager& gm = LoadAsStored();
  EXPECT_EQ(GameManager::PlayerAttack, 55);
  EXPECT_EQ(MaterialOf(gm.OriginalMeshes[0]), "TankMat0");
  EXPECT_TRUE(ActiveSelf(gm.flags[1]));
}

// Guided missions: the last targets fall to fixed damage, whatever tank is driven.
TEST_F(MissionSceneTest, GuidedMissionAttackRules) {
  struct Case {
    int mission;
    int standing;
    int attack;
  };
  // Tank 3 at level 0 does 30.
  for (const Case& c : {Case{2, 3, 30}, Case{2, 2, 100}, Case{2, 1, 50}, Case{3, 4, 30}, Case{3, 3, 50},
                        Case{3, 2, 30}, Case{4, 2, 30}, Case{4, 3, 30}}) {
    SetUp();
    Load(c.mission, 3);
    Complete::EnemyCount = c.standing;
    Frames(1);
    EXPECT_EQ(GameManager::PlayerAttack, c.attack)
        << "mission " << c.mission << ", " << c.standing << " standing";
  }
}

TEST_F(MissionSceneTest, MissionTwoFightsItsLastTwoTargetsWith100Then50) {
  Load(2, 8);
  Complete::EnemyCount = 2;
  Frames(1);
  EXPECT_EQ(GameManager::PlayerAttack, 100);
  Complete::EnemyCount = 1;
  Frames(1);
  EXPECT_EQ(GameManager::PlayerAttack, 50);
  // Once set, the value stays for the rest of the mission ...
  Complete::EnemyCount = 0;
  Frames(1);
  EXPECT_EQ(GameManager::PlayerAttack, 50);
  // ... and the next mission starts with its own tank's attack again.
  prefs().set_int("LevelNo", 3);
  Complete::EnemyCount = 5;
  LoadAsStored();
  EXPECT_EQ(GameManager::PlayerAttack, 25);
}

}  // namespace
