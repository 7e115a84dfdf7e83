#pragma once
// Input and driving settings shared by the tank's controllers, read once from the
// configuration resource "HVY Assets/HVY_Settings" on first use and kept for the whole
// run. A missing or unreadable resource gives the built-in values (and a log line); a
// single bad field keeps its built-in value.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/statics.h"

class HVY_Settings {
 public:
  enum class ControllerType { Keyboard = 0, Mobile = 1, Custom = 2 };
  enum class MobileControllerType { Buttons = 0, Accelerometer = 1 };

  ControllerType controllerType = ControllerType::Mobile;
  MobileControllerType mobileControllerType = MobileControllerType::Buttons;

  // Physics.
  bool overrideFixedTimeStep = true;
  float fixedTimeStep = 0.02f;
  float maxAngularVelocity = 6;

  // Axis names (keyboard controls).
  std::string gasInput = "Vertical";
  std::string steerInput = "Horizontal";
  std::string mainGunXInput = "Mouse X";
  std::string mainGunYInput = "Mouse Y";

  // Key bindings (engine key names; "Mouse0" is the first pointer button).
  std::string startEngineKB = "I";
  std::string headlightsKB = "H";
  std::string fireKB = "Mouse0";
  std::string changeAmmunation = "F";
  std::string changeCameraKB = "C";

  bool runEngineAtAwake = true;
  bool autoReset = true;

  // Touch controls.
  float UIButtonSensitivity = 3;
  float UIButtonGravity = 10;
  float gyroSensitivity = 2;

  // The settings of this run, read from the resource the first time they are asked for.
  static HVY_Settings& Instance();
  // Reads settings from a file; problems go to the running world's log.
  static HVY_Settings Load(const std::filesystem::path& file);
  static std::filesystem::path ResourcePath();

 private:
  static engine::Static<std::shared_ptr<HVY_Settings>> loaded_;
};
