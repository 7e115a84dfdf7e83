#pragma once
// The aiming ray shared by the aiming aids: straight ahead of an object, however far,
// through layer 8 (the player's own tank and its effects), and the outline that marks the
// enemy it meets.
namespace engine {
class Collider;
class Object;
class PhysicsSystem;
}  // namespace engine

namespace aim {

// The first collider straight ahead of `from`, or none when the ray meets nothing.
engine::Collider* AimedAt(const engine::Object& from);
// The same through the world's physics, for an aid that casts every frame and keeps it.
engine::Collider* AimedAt(engine::PhysicsSystem& physics, const engine::Object& from);

// The outline sits on the enemy's root, the parent of the body. A body without a root, or
// a root without an outline, is left alone.
void SetOutline(const engine::Object* body, bool on);

}  // namespace aim
