#pragma once
// How much room a text takes in the game's one type family (DejaVu Sans, Bold for
// titles), and how it is broken into lines and sized to sit inside a box. The window
// draws texts as this says, so a layout can be checked without a window: a text that
// fits here fits on screen.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace engine {

// Line height and the slack kept free at the ends of a line, as shares of the font size.
inline constexpr float kTextLineHeight = 1.165f;
inline constexpr float kTextSideSlack = 0.06f;
// The smallest size a text is shrunk to, in canvas units, before it is allowed to spill.
inline constexpr float kSmallestTextSize = 9.f;

// Width of one line in canvas units at that font size, from the font's own advances
// (kerning only ever narrows a line, so this is a bound from above).
float text_width(std::string_view line, float size, bool bold);

struct FittedText {
  float size = 0;                  // the size to draw at: the one asked for, or smaller
  std::vector<std::string> lines;  // broken at spaces (and at line breaks in the text)
  bool fits_as_authored = false;   // true when nothing had to shrink
  bool fits = false;               // false when even the smallest size spills out
};

// Breaks and sizes a text for a box: with `wrap` it fills lines word by word, else it
// keeps its own line breaks only. The size shrinks in small steps until every line is
// within the box's width (less the side slack) and the lines within its height.
FittedText fit_text(const std::string& text, float size, bool bold, Vec2 box, bool wrap);

}  // namespace engine
