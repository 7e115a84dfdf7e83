#include "platform/text_fit.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {

// Advance widths of the printable ASCII characters (space to tilde) in thousandths of
// the font size, read from DejaVuSans.ttf and DejaVuSans-Bold.ttf.
constexpr std::array<short, 95> kRegular = {
    318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361,  318, 337, 637, 637, 637,
    637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 531, 1000, 685, 687, 699, 771, 632,
    576, 775, 752, 295, 295, 656, 558, 863, 749, 788, 604, 788, 695, 635,  611, 732, 685, 989, 686,
    611, 686, 391, 337, 391, 838, 500, 500, 613, 635, 550, 635, 616, 353,  635, 634, 278, 278, 580,
    278, 975, 634, 612, 635, 635, 412, 521, 393, 634, 592, 818, 592, 592,  525, 637, 337, 637, 838};
constexpr std::array<short, 95> kBold = {
    349, 457,  521, 838, 696, 1002, 873, 307, 458, 458, 523, 838, 380, 416,  380, 366, 696, 696,  696,
    696, 696,  696, 696, 696, 696,  696, 400, 400, 838, 838, 838, 581, 1000, 774, 763, 734, 831,  684,
    684, 821,  837, 373, 373, 775,  638, 996, 837, 851, 733, 851, 771, 721,  683, 813, 774, 1104, 771,
    725, 726,  458, 366, 458, 838,  500, 500, 675, 716, 593, 716, 679, 436,  716, 712, 343, 343,  666,
    343, 1042, 712, 688, 716, 716,  494, 596, 479, 712, 652, 924, 646, 652,  583, 712, 366, 712,  838};
// The few signs beyond ASCII the screens use (arrows, stars, the close cross), by code
// point: regular and bold advances. Any other character counts as wide as the widest capital.
struct Sign {
  char32_t code;
  short regular, bold;
};
constexpr Sign kSigns[] = {{0x00D7, 838, 838}, {0x2039, 400, 412}, {0x203A, 400, 412},
                           {0x2022, 590, 639}, {0x2605, 896, 896}, {0x25B2, 769, 769},
                           {0x25B6, 769, 769}, {0x25BC, 769, 769}, {0x25C0, 769, 769}};
constexpr int kWide = 1104;
constexpr float kShrinkStep = 0.94f;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\n') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// Greedy filling of lines, word by word; a word wider than the line stands alone.
std::vector<std::string> wrap_lines(const std::string& text, float size, bool bold, float width) {
  std::vector<std::string> out;
  for (const std::string& paragraph : split_lines(text)) {
    std::string line;
    size_t pos = 0;
    while (pos <= paragraph.size()) {
      size_t end = paragraph.find(' ', pos);
      if (end == std::string::npos) end = paragraph.size();
      const std::string word = paragraph.substr(pos, end - pos);
      pos = end + 1;
      if (word.empty()) continue;
      const std::string joined = line.empty() ? word : line + " " + word;
      if (line.empty() || text_width(joined, size, bold) <= width) {
        line = joined;
      } else {
        out.push_back(line);
        line = word;
      }
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace

float text_width(std::string_view line, float size, bool bold) {
  const auto& table = bold ? kBold : kRegular;
  int units = 0;
  for (size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
      if (c >= 32 && c < 127) units += table[c - 32];  // control characters draw nothing
      ++i;
      continue;
    }
    // A character of several bytes: its code point from the lead byte and its tail.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0Fu : c & 0x1Fu;
    for (size_t k = 1; k < length && i + k < line.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3Fu);
    int advance = kWide;
    for (const Sign& sign : kSigns)
      if (sign.code == code) advance = bold ? sign.bold : sign.regular;
    units += advance;
    i += length;
  }
  return static_cast<float>(units) * size / 1000.f;
}

FittedText fit_text(const std::string& text, float size, bool bold, Vec2 box, bool wrap) {
  FittedText out;
  float s = std::max(size, 1.f);
  const float smallest = std::min(s, kSmallestTextSize);
  for (bool first = true;; first = false) {
    const float width = box.x - 2 * kTextSideSlack * s;
    out.size = s;
    out.lines = wrap ? wrap_lines(text, s, bold, width) : split_lines(text);
    float widest = 0;
    for (const std::string& l : out.lines) widest = std::max(widest, text_width(l, s, bold));
    const float height = static_cast<float>(out.lines.size()) * kTextLineHeight * s;
    out.fits = widest <= width && height <= box.y;
    out.fits_as_authored = out.fits && first;
    if (out.fits || s <= smallest) return out;
    s = std::max(smallest, s * kShrinkStep);
  }
}

}  // namespace engine
