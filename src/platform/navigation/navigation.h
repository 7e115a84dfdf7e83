#pragma once
// Navigation for the game: world.system<NavigationSystem>() builds the mesh and
// answers path queries; NavMeshAgent drives an object over it.
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
