#pragma once
// Text for the window: DejaVu Sans through SDL2_ttf, each distinct string and size
// rasterised once into a shared atlas (so a screen of texts is one draw), dropped when it
// has not been drawn for a while.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace engine::frontend {

struct TextTexture {
  unsigned texture = 0;  // GL name; the glyphs' coverage in the red channel
  int width = 0, height = 0;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // where the text lies in the texture
  bool own = false;                      // a texture of its own, not the atlas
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
  size_t rasterised() const { return rasterised_; }  // strings drawn by the font so far

 private:
  struct Entry {
    TextTexture tex;
    uint64_t last_used = 0;
  };
  void* font(int pixel_size, bool bold);
  bool place(int w, int h, int& x, int& y);
  void* regular_ = nullptr;  // proves that the font files open
  std::map<std::pair<int, bool>, void*> fonts_;
  std::map<std::tuple<std::string, int, bool, int>, Entry> entries_;
  uint64_t frame_ = 0;
  bool ttf_started_ = false;
  size_t rasterised_ = 0;
  // The atlas fills shelf by shelf; once full, it is emptied at the end of the frame and
  // the texts still shown are placed anew.
  unsigned atlas_ = 0;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  bool atlas_full_ = false;
};

}  // namespace engine::frontend
