#pragma once
// Where every screen of the menu sits and how it looks: the main menu with its column of
// actions and the coins top right, mission selection with its scrolling cards and the
// briefing over them, the hangar's showroom with the tank's stats and upgrades, the
// dialogs (settings, shop, exit, welcome reward, rating) over the dimmed menu, the loading
// screen, and the guides' hints and arrows on the screens they speak of.
namespace engine {
class World;
}

void AuthorMenuLayout(engine::World& world);
