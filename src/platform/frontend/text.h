#pragma once
// Text for the window: DejaVu Sans through SDL2_ttf, one texture per distinct string and
// size, dropped when it has not been drawn for a while.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace engine::frontend {

struct TextTexture {
  unsigned texture = 0;  // GL name; the glyphs' coverage in the red channel
  int width = 0, height = 0;
};

class TextCache {
 public:
  // Needs SDL2_ttf and a current GL context; without the fonts text is simply not drawn.
  TextCache();
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  bool ready() const { return regular_ != nullptr; }
  // The texture of a line (or lines wrapped to wrap_px, 0 for none) at a pixel size.
  const TextTexture* get(const std::string& text, int pixel_size, bool bold, int wrap_px);
  // Frees what was not asked for during the last few frames.
  void end_frame();

 private:
  struct Entry {
    TextTexture tex;
    uint64_t last_used = 0;
  };
  void* font(int pixel_size, bool bold);
  void* regular_ = nullptr;  // proves that the font files open
  std::map<std::pair<int, bool>, void*> fonts_;
  std::map<std::tuple<std::string, int, bool, int>, Entry> entries_;
  uint64_t frame_ = 0;
  bool ttf_started_ = false;
};

}  // namespace engine::frontend
