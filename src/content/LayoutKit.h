#pragma once
// The game's one look for every screen: the palette, the type scale and the helpers that
// give an authored object its place on the 1280 x 720 canvas, its plate and its label.
// Objects a scene lacks are skipped, so a layout never stops a scene from building.
#include <optional>
#include <string>

#include "platform/math.h"
#include "platform/widgets.h"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace look {

using engine::Color;

// Palette.
inline constexpr Color kAmber{1.f, 0.69f, 0.16f, 1.f};  // the main action of a screen
inline constexpr Color kAmberText{0.16f, 0.10f, 0.02f, 1.f};
inline constexpr Color kButton{0.22f, 0.25f, 0.22f, 0.94f};
inline constexpr Color kButtonLight{0.32f, 0.36f, 0.30f, 0.96f};
inline constexpr Color kPanel{0.06f, 0.07f, 0.06f, 0.62f};  // text on busy backgrounds
inline constexpr Color kCard{0.11f, 0.13f, 0.11f, 1.f};     // dialogs and cards
inline constexpr Color kDim{0.f, 0.f, 0.f, 0.6f};           // what dims the view behind a panel
inline constexpr Color kScreen{0.09f, 0.10f, 0.08f, 1.f};   // full screens (start-up, loading)
inline constexpr Color kText{0.95f, 0.95f, 0.90f, 1.f};
inline constexpr Color kMuted{0.70f, 0.72f, 0.66f, 1.f};
inline constexpr Color kGreen{0.36f, 0.80f, 0.33f, 1.f};
inline constexpr Color kRed{0.72f, 0.14f, 0.10f, 1.f};
inline constexpr Color kTrack{0.f, 0.f, 0.f, 0.45f};  // the empty part of a bar
inline constexpr Color kNone{0, 0, 0, 0};

// Type scale, in canvas units.
inline constexpr float kSmall = 14, kBody = 18, kHeading = 24, kTitle = 36, kDisplay = 56;

// Buttons a finger can take: at least this high on the canvas.
inline constexpr float kTouch = 48;

// Anchors of a parent's rectangle.
inline constexpr engine::Vec2 kBottomLeft{0, 0}, kBottomRight{1, 0}, kTopLeft{0, 1}, kTopRight{1, 1};
inline constexpr engine::Vec2 kTop{0.5f, 1}, kBottom{0.5f, 0}, kCentre{0.5f, 0.5f}, kLeft{0, 0.5f},
    kRight{1, 0.5f};

inline engine::RectLayout At(engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size) {
  return engine::RectLayout::at(anchor, position, size);
}

struct Label {
  std::string text;
  float size = kBody;
  Color color = kText;
  bool bold = true;
};

// How an object looks besides where it sits.
struct Style {
  std::optional<Color> plate;  // an image of that colour; none leaves the object's own
  float radius = 0;
  std::optional<Label> label;  // a caption in a child "Label" that fills the object
  bool blocks = false;         // a dialog or card: presses inside it go no further
};

// Gives the object its layout and style; returns it (none stays none).
engine::Object* Place(engine::World& world, engine::Object* o, const engine::RectLayout& rect,
                      const Style& style = {});
engine::Object* Place(engine::World& world, const std::string& path, const engine::RectLayout& rect,
                      const Style& style = {});

// Styles for the usual things.
Style Button(const std::string& label, float size = kHeading);      // a plain action
Style MainButton(const std::string& label, float size = kHeading);  // the screen's main action
Style Round(Color c, float diameter, const std::string& label = {}, float size = kBody);
Style Plate(Color c = kPanel, float radius = 10);

// Sets the look of an object's own text; none when it has none.
engine::Text* Type(engine::Object* o, float size, bool bold = false, Color color = kText,
                   engine::TextAlign align = engine::TextAlign::kCenter);

// A new child with a text of its own, placed in its parent.
engine::Object& AddText(engine::World& world, engine::Object& parent, const std::string& name,
                        const engine::RectLayout& rect, const Label& label,
                        engine::TextAlign align = engine::TextAlign::kCenter);
// A new child drawn as a plate.
engine::Object& AddPlate(engine::World& world, engine::Object& parent, const std::string& name,
                         const engine::RectLayout& rect, Color c, float radius = 0);

// Every object under `root` that has no layout yet fills its parent: containers pass their
// parent's rectangle on, and a widget nobody placed shows up full size in the checks.
void FillUnplaced(engine::Object& root);

// Moves an object to the end of its parent's children, so that it draws over its siblings.
void BringToFront(engine::Object& o);

}  // namespace look
