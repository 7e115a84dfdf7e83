#pragma once
// Draws a world with OpenGL 3.3 core: the main camera's view of the battlefield with a
// shadowed sun, fog and sky, the effects as billboards, the outline of the enemy under
// the aim and the overhead health labels; then the widgets on the canvas.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontend/gl_math.h"
#include "platform/frontend/meshes.h"
#include "platform/frontend/text.h"
#include "platform/widgets.h"

namespace engine {
class World;
class Object;
}  // namespace engine

namespace engine::frontend {

struct FrameStats {
  int draws = 0;   // meshes drawn in the main pass
  int culled = 0;  // renderers outside the view
  int particles = 0;
  int widgets = 0;
  int outlined = 0;
  int labels = 0;
  int ui_draws = 0;        // draw calls the widgets and labels took
  int shadow_casters = 0;  // meshes in the shadow map (drawn every second frame)
};

class SceneRenderer {
 public:
  // Needs a current OpenGL 3.3 core context; throws std::runtime_error when a shader fails.
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws into the framebuffer that is bound now, of width x height pixels. `pressed`
  // is the widget the pointer holds down, drawn pressed.
  void draw(World& world, int width, int height, const Object* pressed = nullptr);
  // A line across the top of every picture, over the widgets, for what the player must
  // know at once (progress that cannot be saved); empty draws none.
  void set_notice(std::string text) { notice_ = std::move(text); }
  const std::string& notice() const { return notice_; }
  const FrameStats& stats() const { return stats_; }
  MeshLibrary& meshes() { return meshes_; }
  // Closed models skip their faces turned from the eye; off draws every face, as a check.
  void set_cull_back_faces(bool on) { cull_back_faces_ = on; }

 private:
  struct GpuChunk {
    unsigned first = 0, count = 0, lowest = 0, highest = 0;
    unsigned coarse_first = 0, coarse_count = 0, coarse_lowest = 0, coarse_highest = 0;
    Vec3 centre{};  // of its bounds, in the model's space
    float radius = 0;
  };
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int count = 0;
    std::vector<GpuChunk> chunks;  // more than one for a wide ground
    bool casts_shadow = true;
    bool ground = false;
    bool two_sided = false;  // authored triangles and the ground: drawn from either side
    uint64_t last_frame = 0;
  };
  struct Item;
  struct Uniforms;
  const GpuMesh& upload(const Model& model);
  void collect(World& world, const Mat4& view_proj, Vec3 eye, float far_clip);
  void draw_range(const Item& it);
  void draw_shadows(const Mat4& light_vp);
  void draw_items(bool transparent);
  void draw_outlines();
  void set_culling(bool cull, bool mirrored);  // the state the next draw needs
  void draw_particles(World& world, const Mat4& view_proj, Vec3 eye, Quat eye_rotation);
  void draw_widgets(World& world, const Object* pressed);
  void draw_labels(World& world, const Mat4& view_proj, Vec3 eye);
  void draw_minimap(World& world, const MinimapView& map, CanvasRect r);
  void draw_notice();
  void draw_flowed(const PlacedWidget& w, Color plate);
  void ui_turn(const WidgetTurn& turn);  // what the next rectangles are turned by
  void ui_rect(CanvasRect r, Color c, float radius, const TextTexture* text = nullptr);
  void ui_clip(int x, int y, int w, int h);
  void ui_flush();
  void begin_ui();  // the ui program with the canvas, blending on and depth off
  void ui_text(const std::string& s, CanvasRect r, Color c, float size, TextAlign align, bool bold,
               bool wrap);

  MeshLibrary meshes_;
  std::map<uint64_t, GpuMesh> gpu_;  // by model serial
  uint64_t frame_ = 0;
  std::unique_ptr<Uniforms> u_;
  std::vector<Item> items_;
  std::unique_ptr<TextCache> text_;
  FrameStats stats_;
  std::string notice_;

  // The lit program's variants, by what a draw needs (see the lit shaders).
  enum LitVariant { kObject, kObjectShadowed, kGround, kGroundShadowed, kLitVariants };
  static LitVariant variant_for(bool ground, bool shadowed);
  unsigned lit_[kLitVariants] = {};
  unsigned flat_ = 0, depth_ = 0, sky_ = 0, sprite_ = 0, ui_ = 0;
  unsigned shadow_fbo_ = 0, shadow_tex_ = 0;
  unsigned quad_vao_ = 0, quad_vbo_ = 0, sprite_vao_ = 0, sprite_vbo_ = 0, ui_vao_ = 0, ui_vbo_ = 0;
  // The widget quads waiting to be drawn, and what they share: the texture and the clip.
  std::vector<float> ui_batch_;
  unsigned ui_texture_ = 0;
  int ui_scissor_[4] = {0, 0, 0, 0};
  bool ui_clipped_ = false;
  WidgetTurn ui_turn_now_{};  // the turn the ui program draws with
  bool ui_turn_set_ = false;
  float canvas_scale_ = 1.f;  // pixels per canvas unit
  Vec3 eye_{};
  Mat4 view_proj_;             // the camera's, this frame
  Mat4 shadow_vp_;             // what the shadow map was drawn with
  uint64_t shadow_frame_ = 0;  // the world's frame it was drawn in
  bool shadow_drawn_ = false;
  bool cull_back_faces_ = true;
  bool culling_ = false, front_cw_ = false;  // as set on the context
  int shadow_casters_ = 0;
  float world_per_pixel_ = 0.001f;  // at one metre from the eye
  Vec2 canvas_{};
  int viewport_w_ = 0, viewport_h_ = 0;
};

}  // namespace engine::frontend
