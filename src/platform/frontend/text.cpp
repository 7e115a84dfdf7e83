/*
 * Turns strings into coverage textures and keeps them for reuse. get() looks a text up by string,
 * size, weight and wrap width; on a miss it renders the text with a cached font, extracts the
 * alpha channel and asks place() for room in the shared atlas, or makes a separate texture when
 * there is none. Each use stamps the entry with the frame counter that end_frame() advances, and
 * end_frame() drops stale entries. A pointer from get() must therefore not be kept across
 * end_frame().
 */
#include "platform/frontend/text.h"

#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

namespace engine::frontend {

namespace {
constexpr uint64_t kKeepFrames = 120;
constexpr int kAtlasSize = 2048;
constexpr int kAtlasGap = 1;  // between texts, so that filtering does not bleed
const char* const kRegular = TANK_FONT_DIR "/DejaVuSans.ttf";
const char* const kBold = TANK_FONT_DIR "/DejaVuSans-Bold.ttf";
}  // namespace

TextCache::TextCache() {
  // Counted by SDL_ttf: each cache starts it and quits it once, so that a second cache
  // ending does not close the fonts of the first.
  if (TTF_Init() != 0) return;
  ttf_started_ = true;
  // Opened through font(), so the handle also sits in fonts_ and the destructor closes it there,
  // once. While this is null, get() returns null for every text.
  regular_ = font(18, false);
  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool TextCache::place(int w, int h, int& x, int& y) {
  if (atlas_full_ || w + kAtlasGap > kAtlasSize || h + kAtlasGap > kAtlasSize) return false;
  // Texts fill a shelf from left to right, and the shelf is as tall as its tallest text. With
  // shelf_x_ at 1800, a text 300 wide needs 1800 + 300 + 1 = 2101 > 2048, so a new shelf starts
  // below the current one.
  if (shelf_x_ + w + kAtlasGap > kAtlasSize) {
    shelf_y_ += shelf_h_;
    shelf_x_ = 0;
    shelf_h_ = 0;
  }
  if (shelf_y_ + h + kAtlasGap > kAtlasSize) {
    atlas_full_ = true;
    return false;
  }
  x = shelf_x_;
  y = shelf_y_;
  shelf_x_ += w + kAtlasGap;
  shelf_h_ = std::max(shelf_h_, h + kAtlasGap);
  return true;
}

TextCache::~TextCache() {
  // Entries in the atlas share one GL name, which is deleted once below; only separate textures
  // are deleted here.
  for (auto& [key, e] : entries_)
    if (e.tex.own) glDeleteTextures(1, &e.tex.texture);
  if (atlas_) glDeleteTextures(1, &atlas_);
  // Fonts have to be closed before TTF_Quit() shuts the library down.
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(static_cast<TTF_Font*>(f));
  if (ttf_started_) TTF_Quit();
}

void* TextCache::font(int pixel_size, bool bold) {
  const auto key = std::make_pair(pixel_size, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(bold ? kBold : kRegular, pixel_size);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // A failed open is stored too, as null, so the file is not tried again for this size and weight.
  fonts_[key] = f;
  return f;
}

const TextTexture* TextCache::get(const std::string& text, int pixel_size, bool bold, int wrap_px) {
  if (!regular_ || text.empty() || pixel_size < 4) return nullptr;
  // Clamped before the key is built, so requests for 300 and 256 pixels share one entry.
  pixel_size = std::min(pixel_size, 256);
  const auto key = std::make_tuple(text, pixel_size, bold, wrap_px);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    it->second.last_used = frame_;
    return &it->second.tex;
  }
  auto* f = static_cast<TTF_Font*>(font(pixel_size, bold));
  if (!f) return nullptr;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered =
      wrap_px > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(wrap_px))
                  : TTF_RenderUTF8_Blended(f, text.c_str(), white);
  if (!rendered) return nullptr;
  // On a little-endian machine this format lays the bytes out as R, G, B, A, which is why the loop
  // below reads offset 3 for alpha.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(rendered);
  if (!s) return nullptr;
  // Coverage only: the colour comes from the widget.
  std::vector<unsigned char> alpha(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
  const auto* px = static_cast<const unsigned char*>(s->pixels);
  // Source rows are pitch bytes apart, which can be more than w * 4; the copy is packed without
  // padding.
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      alpha[static_cast<size_t>(y * s->w + x)] = px[static_cast<size_t>(y * s->pitch + x * 4 + 3)];
  Entry e;
  e.tex.width = s->w;
  e.tex.height = s->h;
  e.last_used = frame_;
  ++rasterised_;
  // The packed rows are w bytes long. With GL's default alignment of 4, a text 5 wide would be
  // read as rows of 8 bytes and come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int x = 0, y = 0;
  if (place(s->w, s->h, x, y)) {
    e.tex.texture = atlas_;
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, s->w, s->h, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
    const auto size = static_cast<float>(kAtlasSize);
    e.tex.u0 = static_cast<float>(x) / size;
    e.tex.v0 = static_cast<float>(y) / size;
    e.tex.u1 = static_cast<float>(x + s->w) / size;
    e.tex.v1 = static_cast<float>(y + s->h) / size;
  } else {
    // No room left this frame: a texture of its own until the atlas is emptied.
    e.tex.own = true;
    glGenTextures(1, &e.tex.texture);
    glBindTexture(GL_TEXTURE_2D, e.tex.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, s->w, s->h, 0, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  SDL_FreeSurface(s);
  // Map nodes do not move when others are inserted, so this pointer stays valid while later texts
  // are added in the same frame.
  return &entries_.emplace(key, e).first->second.tex;
}

void TextCache::end_frame() {
  ++frame_;
  // Kept in a local because the flag is reset before the loop below still needs it.
  const bool empty_atlas = atlas_full_;
  if (empty_atlas) {
    atlas_full_ = false;
    shelf_x_ = shelf_y_ = shelf_h_ = 0;
  }
  for (auto it = entries_.begin(); it != entries_.end();) {
    // An entry last used in frame 10 goes when the counter reaches 131. Emptying the atlas drops
    // every entry, even fresh ones, since their places will be given to other texts.
    if (frame_ - it->second.last_used > kKeepFrames || empty_atlas) {
      if (it->second.tex.own) glDeleteTextures(1, &it->second.tex.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::frontend
