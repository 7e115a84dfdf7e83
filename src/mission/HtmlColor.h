#pragma once
// Colours written as HTML colour texts in the scene: "#RGB", "#RGBA", "#RRGGBB" or
// "#RRGGBBAA". Without alpha the colour is fully opaque.
#include <optional>
#include <string_view>

#include "platform/math.h"

std::optional<engine::Color> ParseHtmlColor(std::string_view text);
