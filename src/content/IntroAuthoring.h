#pragma once
// The openings of missions 8 and 12 as the player watches them: the intro camera over the
// battlefield and the pieces it shows (aircraft passing over, an enemy column arriving,
// smoke over the base, the reinforcements and the wreckage they find), each placed where
// the mission's layout puts it and dressed as what it is.
namespace engine {
class World;
}

// Places and dresses the objects under "Intros/Level<M>Intro" for every mission whose
// layout has an intro. A piece the layout names that the scene lacks is a data mistake:
// it throws MissionDataError. Call after BuildLevelsScene's intros exist.
void AuthorIntros(engine::World& world);
