#pragma once
// The positions of the mission scene's authored lists that the game switches one by one.
// Each position is named here once; the mission code and the scene authoring both use the
// name, and a scene test checks that the authored scene has an entry at every one of them.
// Positions worked out at run time (the mission number, the tank index, a star, a wave)
// are not named.

// GameManager::AllPannels
namespace Panel {
inline constexpr int Pause = 0;
inline constexpr int Victory = 1;
inline constexpr int Failure = 2;
inline constexpr int HitFlash = 3;  // the view's edges redden for a moment at each hit
}  // namespace Panel

// GameManager::ObjsTo_DeActive: the in-mission controls, in the order they are authored.
// Pause and victory hide them all; loading, the intros and the tutorial switch a few.
namespace Control {
inline constexpr int HealthBar = 0;
inline constexpr int GunHealthBar = 1;
inline constexpr int ReloadIndicator = 2;
inline constexpr int Joystick = 3;
inline constexpr int AirstrikeControl = 4;
inline constexpr int ZoomButton = 5;
inline constexpr int GunResetButton = 6;
inline constexpr int PauseButton = 7;
inline constexpr int SpeedGauge = 8;
inline constexpr int Crosshair = 9;
inline constexpr int GunCrosshair = 10;
inline constexpr int Compass = 11;
inline constexpr int FireButton = 12;
inline constexpr int GunReloadIndicator = 13;
inline constexpr int TurretControl = 14;
inline constexpr int EngineButton = 15;
inline constexpr int CameraButton = 16;
inline constexpr int MissionControls = 17;  // comes and goes with loading and the intros
inline constexpr int Radar = 18;
inline constexpr int HintArrow = 19;
inline constexpr int CounterFrame = 20;
inline constexpr int RepairControl = 21;
inline constexpr int Count = 22;
}  // namespace Control

// GameManager::ObjsToActive: scenery switched on at start. The two late pieces appear
// only when loading ends, and a convoy victory hides them again.
namespace Scenery {
inline constexpr int EscortLostHides = 0;  // switched off when the convoy is lost
inline constexpr int LateA = 14;
inline constexpr int LateB = 15;
inline constexpr int Count = 16;
}  // namespace Scenery

// GameManager::Environments, one variant per scenery mode; the mode also picks the sky
// and the track-mark material at the same position.
namespace Environment {
inline constexpr int Day = 0;
inline constexpr int Fog = 1;
inline constexpr int Desert = 2;
inline constexpr int Count = 3;
}  // namespace Environment

// GameManager::skidMarks
namespace SkidMark {
inline constexpr int Left = 0;
inline constexpr int Right = 1;
}  // namespace SkidMark

// GameManager::OriginalMeshes: the rigid parts take a material and a mesh, the tracks a
// material only.
namespace TankPart {
inline constexpr int Hull = 0;
inline constexpr int Turret = 1;
inline constexpr int TrackLeft = 2;
inline constexpr int TrackRight = 3;
}  // namespace TankPart

// GameManager::demoPlanes: the two aircraft of mission 1's opening.
namespace DemoPlane {
inline constexpr int First = 0;
inline constexpr int Second = 1;
}  // namespace DemoPlane

// GameManager::objs_L12_animation: mission 12's intro.
namespace Level12Intro {
inline constexpr int Camera = 0;
inline constexpr int Bombers = 1;
inline constexpr int BaseSmoke = 2;
inline constexpr int Reinforcements = 3;
inline constexpr int Wreckage = 4;
}  // namespace Level12Intro

// GameManager::LevelObjsText
namespace ObjectiveText {
inline constexpr int Mission1 = 0;  // mission 1's own objective
inline constexpr int Caption = 1;   // the caption of the target counter
}  // namespace ObjectiveText

// GameManager::MissionCompletionReward (the lines' values) and MissionCompleteCoinAnim
// (the coin beside each); MissionCompletionReward_Panel holds the rows of the first four
// at the same positions.
namespace TallyLine {
inline constexpr int Reward = 0;
inline constexpr int Units = 1;
inline constexpr int Health = 2;
inline constexpr int Bonus = 3;
inline constexpr int Total = 4;
}  // namespace TallyLine

// GameManager::MissionCompletionReward_Panel, after the four rows.
namespace RewardPanel {
inline constexpr int DoubleCoinsOffer = 4;
}  // namespace RewardPanel

// GameManager::GamePlay_MainTut
namespace MainTutorial {
inline constexpr int NextMissionHint = 0;  // on the victory panel after mission 1
}  // namespace MainTutorial

// GameManager::rateOptions: the rating dialog after the last mission.
namespace Rating {
inline constexpr int LowFollowUp = 0;   // for one to three stars
inline constexpr int HighFollowUp = 1;  // for four or five stars: the store link
inline constexpr int Dialog = 2;
}  // namespace Rating

// LevelsFunctions::levelFunc: mission 2's guided steps, each opened by what the player does.
namespace GuidedStep {
inline constexpr int Swipe = 0;      // the first swipe over the aiming area
inline constexpr int Aim = 1;        // the aim rests on an enemy
inline constexpr int FirstShot = 2;  // the first shell fired
inline constexpr int LastEnemy = 3;  // one enemy is left
inline constexpr int GunReset = 4;   // the gun-reset control is pressed
inline constexpr int Zoom = 5;       // the gun sight is switched on
inline constexpr int Count = 6;
}  // namespace GuidedStep

// Complete::flagPirated: mission 7's castle.
namespace CastleFlag {
inline constexpr int Enemy = 0;
inline constexpr int Lowering = 1;  // the enemy flag coming down, with its animation
}  // namespace CastleFlag

// Complete::EnemyIndex: the reinforcements, called one wave after another.
namespace Reinforcement {
inline constexpr int FirstWave = 0;
}  // namespace Reinforcement

// LevelsFunctions::levelFunc on mission 3: the hints that show the player its supply drops.
namespace SupplyHint {
inline constexpr int GroundAirstrike = 0;  // on the airstrike dropped when two enemies are left
inline constexpr int SkyRepair = 1;        // on the repair kit parachuted in when one is left
}  // namespace SupplyHint

// PowerUps::powersCollectedTexts: the caption that flashes at a pick-up.
namespace PickupCaption {
inline constexpr int Airstrike = 0;
inline constexpr int Repair = 1;
}  // namespace PickupCaption

// The children of a smoke box (a parachute crate), by position.
namespace SmokeBoxPart {
inline constexpr int LandingSmoke = 0;  // shown once the box is down
inline constexpr int Parachute = 1;     // shown during the descent
inline constexpr int HangingPoint = 2;  // where the item hangs
}  // namespace SmokeBoxPart

// TutorialManager's hint sets: position k of textDetail, ArrowsForJoySktick and Hands,
// shown together with the one hint panel.
namespace HintSet {
inline constexpr int Drive = 0;      // mission 1's opening: push the joystick up
inline constexpr int TurnRight = 1;  // mission 2's first opening hint
inline constexpr int TurnLeft = 2;   // mission 2's second opening hint
inline constexpr int Reverse = 3;    // authored for completeness; no step shows it
inline constexpr int Swipe = 4;      // the tank holds still: swipe to turn the turret
inline constexpr int Count = 5;
}  // namespace HintSet

// TutorialManager::SmokeCollectablesForJoyStick: the smoke on the ground at each tutorial
// zone, hidden when the tank reaches it.
namespace SmokeMarker {
inline constexpr int Finish = 0;       // mission 1's finish ("check1")
inline constexpr int FiringPoint = 1;  // mission 2's firing point ("check2")
inline constexpr int LastTarget = 2;   // mission 2's way to the last target ("check3")
inline constexpr int Outpost = 3;      // mission 3's first enemy ("check4")
inline constexpr int Count = 4;
}  // namespace SmokeMarker

// TutorialManager::ArrowsDestination: the arrows on the ground that point the way.
namespace WayArrow {
inline constexpr int FinishNear = 0;  // hidden at "check1"
inline constexpr int FinishFar = 1;
inline constexpr int FiringPointNear = 2;  // hidden at "check2"
inline constexpr int FiringPointFar = 3;
inline constexpr int Count = 4;
}  // namespace WayArrow

// TutorialManager::DummyTAnkForTutorial: the targets the zones reveal.
namespace PracticeTarget {
inline constexpr int FirstShot = 0;  // revealed at "check2"
inline constexpr int LastShot = 1;   // revealed at "check3"
inline constexpr int Outpost = 2;    // revealed at "check4"
inline constexpr int Count = 3;
}  // namespace PracticeTarget

// HighlightEnemy::deactive_activator_deactivater on mission 3: once one enemy is left the
// hints of the airstrike drop go and the airstrike's own hint comes.
namespace AimHold {
inline constexpr int CallAirstrike = 0;  // shown at the second step
inline constexpr int PickupCaption = 1;  // hidden at the first step, with the two below
inline constexpr int PickupPointer = 2;
inline constexpr int HoldCaption = 3;
inline constexpr int Count = 4;
}  // namespace AimHold
