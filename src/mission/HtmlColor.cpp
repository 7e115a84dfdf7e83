/*
 * Turns a "#" colour text into four float channels. A missing "#", a wrong length or a digit that
 * isn't hexadecimal gives no colour at all, never a partly read one.
 */
#include "mission/HtmlColor.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<engine::Color> ParseHtmlColor(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  text.remove_prefix(1);
  const size_t n = text.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  const bool short_form = n <= 4;
  const size_t channels = short_form ? n : n / 2;
  // Starting at 1 leaves alpha opaque when only three channels are read.
  float out[4] = {1.f, 1.f, 1.f, 1.f};
  for (size_t i = 0; i < channels; ++i) {
    int value = 0;
    if (short_form) {
      const int d = HexDigit(text[i]);
      if (d < 0) return std::nullopt;
      value = d * 17;  // "#F00" is "#FF0000"
    } else {
      const int hi = HexDigit(text[2 * i]);
      const int lo = HexDigit(text[2 * i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "80" gives 8 * 16 + 0 = 128, which becomes about 0.502 below.
      value = hi * 16 + lo;
    }
    out[i] = static_cast<float>(value) / 255.f;
  }
  return engine::Color{out[0], out[1], out[2], out[3]};
}
