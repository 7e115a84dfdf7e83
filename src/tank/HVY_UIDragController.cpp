#include "tank/HVY_UIDragController.h"

engine::Static<bool> HVY_UIDragController::aimpressed{false};
