/*
 * Draws one picture of a world with OpenGL: the lit scene as the main camera sees it, then the
 * widgets and a notice strip on top. SceneRenderer::draw is the way in. It has collect turn the
 * world's renderers into a sorted list of items, and the shadow, lit and outline passes all read
 * that list, so collect comes first. Models are uploaded once, keyed by serial, and dropped after
 * long disuse. Bars, texts and dots go through ui_rect into one batch, which is sent when texture,
 * turn or clip changes or a pass ends. GL state carries over from pass to pass, so the order of
 * calls in draw matters.
 */
#include "platform/frontend/renderer.h"

#include "platform/text_fit.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/animation.h"
#include "platform/frontend/particles.h"
#include "platform/frontend/shaders.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"

namespace engine::frontend {

namespace {

// The map is 1024 texels across 2 × 60 metres, so a texel covers about 0.12 m of world. Changing
// the size or the extent alone changes how coarse shadow edges look.
constexpr int kShadowSize = 1024;
constexpr uint64_t kShadowEveryFrames = 2;
constexpr float kShadowHalfExtent = 60.f;  // metres around the point the camera looks at
// Depths along the light, in metres. The light's eye stands 200 m from the focus, so the map
// reaches 199 m towards the sun and 300 m beyond the focus.
constexpr float kShadowNear = 1.f, kShadowFar = 500.f;
constexpr float kLabelHeight = 4.2f;  // metres above an enemy's body
constexpr float kCoarseFrom = 80.f;   // metres from the eye to a ground chunk drawn coarse
constexpr unsigned kHandOverTriangles = 2000;
constexpr Color kSkyDay{0.55f, 0.70f, 0.86f, 1};
constexpr Color kOutlineDefault{1.f, 0.82f, 0.25f, 1};
// Must equal the sum of ui_sizes in the constructor (2+2+4+4+2) and the number of floats that
// ui_rect writes per corner. ui_flush divides by it to get the vertex count.
constexpr int kUiFloats = 14;  // a widget vertex: position, uv, colour, rectangle, radius, textured

// The source's lines follow `head` (a version and defines), if any.
GLuint compile(GLenum kind, const char* source, const char* head) {
  // Throws with the driver's log when the source does not compile, so a returned name is a
  // compiled shader.
  const GLuint s = glCreateShader(kind);
  const char* parts[] = {head, source};
  // GLSL wants #version ahead of everything else, so the head goes first and a source compiled
  // with a head must not bring a version line of its own. Without a head the source has to stand
  // alone.
  if (head) glShaderSource(s, 2, parts, nullptr);
  else glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shader: ") + log);
  }
  return s;
}

// Both stages get the same head, so a define such as SHADOWED switches the vertex and the fragment
// shader together and their interfaces keep matching.
GLuint program(const char* vs, const char* fs, const char* head = nullptr) {
  const GLuint p = glCreateProgram();
  const GLuint v = compile(GL_VERTEX_SHADER, vs, head), f = compile(GL_FRAGMENT_SHADER, fs, head);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // A shader still attached is merely marked for deletion here. GL frees it when the program goes,
  // so deleting the program later is enough.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shader program: ") + log);
  }
  return p;
}

GLint loc(GLuint p, const char* name) { return glGetUniformLocation(p, name); }
void set3(GLint l, Vec3 v) { glUniform3f(l, v.x, v.y, v.z); }
void set3(GLint l, Color c) { glUniform3f(l, c.r, c.g, c.b); }
void set4(GLint l, Color c) { glUniform4f(l, c.r, c.g, c.b, c.a); }

// The normal matrix of a scale-rotate-translate model: the rotation over the scale.
void normal_matrix(const Mat4& model, float out[9]) {
  // A column of the model is a rotated axis times its scale, so dividing it by its squared length
  // leaves the axis over the scale. With a scale of 2 along x the column (2,0,0) has squared
  // length 4 and becomes (0.5,0,0). The floor of 1e-12 prevents a division by zero when an axis is
  // scaled to nothing.
  for (int c = 0; c < 3; ++c) {
    const Vec3 col{model.at(0, c), model.at(1, c), model.at(2, c)};
    const float l2 = std::max(1e-12f, col.length_sq());
    out[c * 3 + 0] = col.x / l2;
    out[c * 3 + 1] = col.y / l2;
    out[c * 3 + 2] = col.z / l2;
  }
}

// The view's six planes, for discarding what lies outside it.
struct Frustum {
  // Left, right, bottom, top, near, far, each as a, b, c, d with the inside positive. They come
  // from -w <= x, y, z <= w in clip space: the fourth row of the matrix plus or minus one of the
  // first three.
  float p[6][4];
  explicit Frustum(const Mat4& m) {
    for (int i = 0; i < 3; ++i)
      for (int s = 0; s < 2; ++s) {
        float* q = p[i * 2 + s];
        const float sign = s == 0 ? 1.f : -1.f;
        for (int c = 0; c < 4; ++c) q[c] = m.at(3, c) + sign * m.at(i, c);
      }
  }
  // The planes are not normalised, so the radius is multiplied by the length of the plane's normal
  // instead. A sphere near a corner of the view may pass while lying outside, which costs a draw
  // but loses nothing visible.
  bool sees(Vec3 c, float r) const {
    for (const auto& q : p)
      if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] <
          -r * std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]))
        return false;
    return true;
  }
};

// Fog wins, so that distant things fade into the same colour as the background. Next comes the
// skybox's own colour, where white counts as not set, then a guess from its name, then plain day.
Color sky_colour(World& world) {
  const RenderSettings& look = world.render_settings();
  if (look.fog) return look.fog_color;
  if (look.skybox && look.skybox->color != Color::white()) return look.skybox->color;
  if (look.skybox) {
    const std::string& n = look.skybox->name;
    if (n.find("Desert") != std::string::npos) return {0.80f, 0.74f, 0.62f, 1};
    if (n.find("Fog") != std::string::npos) return {0.70f, 0.72f, 0.72f, 1};
  }
  return kSkyDay;
}

// Whether a sphere reaches onto the shadow map drawn with light_vp (an orthographic view).
bool on_shadow_map(const Mat4& light_vp, Vec3 centre, float radius) {
  // The view is orthographic, so w stays 1 and the projected values need no division. The radius
  // is converted to the same -1..1 units: 6 m gives 6 / 60 = 0.1 across. In depth just the far
  // side is tested, so a caster nearer to the light than the near plane still passes.
  float p[4];
  light_vp.project(centre, p);
  const float across = radius / kShadowHalfExtent;
  return std::fabs(p[0]) - across < 1.f && std::fabs(p[1]) - across < 1.f &&
         p[2] - radius * 2.f / (kShadowFar - kShadowNear) < 1.f;
}

// Walks from the object up through its parents and returns the nearest visible outline, so one
// component on a root object covers its whole hierarchy. The pointer belongs to the world's
// component.
const Outline* outline_of(const Object& o) {
  for (const Object* a = &o; a; a = a->parent())
    if (const Outline* ol = a->get<Outline>(); ol && ol->visible()) return ol;
  return nullptr;
}

}  // namespace

namespace {

// The sign of the determinant of the upper 3×3 part. A scale of (-1,1,1) gives -1, a mirror. Two
// negative axes cancel out to +1, which is a plain turn.
bool mirrors(const Mat4& m) {
  const float* a = m.m;  // column major: the axes are a[0..2], a[4..6], a[8..10]
  const float det = a[0] * (a[5] * a[10] - a[9] * a[6]) - a[4] * (a[1] * a[10] - a[9] * a[2]) +
                    a[8] * (a[1] * a[6] - a[5] * a[2]);
  return det < 0.f;
}

}  // namespace

// One draw call's worth of work, rebuilt by collect in each frame with a camera. The mesh pointer
// refers into gpu_ and stays good for the frame, because collect just drops meshes that have gone
// 600 frames without use, while upload has stamped these with the current frame.
struct SceneRenderer::Item {
  const GpuMesh* mesh = nullptr;
  unsigned first = 0, count = 0, lowest = 0, highest = 0;  // the indices drawn
  Mat4 model;
  Color color;
  Color emission;
  Color accent;
  Vec2 uv_offset;
  bool transparent = false;
  bool casts = true;
  bool cull = false;      // closed and opaque: its far side is never seen
  bool mirrored = false;  // turned inside out by its transform: its faces wind the other way
  const Outline* outline = nullptr;
  Vec3 centre;
  float radius = 1.f;
  float order = 0;  // the whole model's radius: ground pieces sort by it
};

// Uniform locations, looked up once: a lookup by name costs more than the draw on a
// software renderer.
struct SceneRenderer::Uniforms {
  // The fields are filled by position in the constructor below, so a new one must go in at the
  // same place in both lists. A name that a variant does not use yields -1, and GL silently
  // ignores a value set there.
  struct Lit {
    GLint model, normal, view_proj, light_vp, color, emission, accent, uv_offset, light_dir, light_color,
        ambient, sky, eye, fog_density, far, flash, shadow, light_to_world;
  } lit[kLitVariants]{};
  struct Flat {
    GLint mvp, color;
  } flat{};
  GLint depth_mvp = -1;
  struct Sky {
    GLint forward, right, up, horizon, zenith, sun_dir;
  } sky{};
  struct Sprite {
    GLint view_proj, sky, eye, fog_density, far;
  } sprite{};
  struct Ui {
    GLint canvas, px, text, turn;
  } ui{};

  Uniforms(const GLuint (&lit_p)[kLitVariants], GLuint flat_p, GLuint depth_p, GLuint sky_p, GLuint sprite_p,
           GLuint ui_p) {
    for (int v = 0; v < kLitVariants; ++v) {
      const GLuint p = lit_p[v];
      lit[v] = {loc(p, "u_model"),       loc(p, "u_normal_matrix"), loc(p, "u_view_proj"),
                loc(p, "u_light_vp"),    loc(p, "u_color"),         loc(p, "u_emission"),
                loc(p, "u_accent"),      loc(p, "u_uv_offset"),     loc(p, "u_light_dir"),
                loc(p, "u_light_color"), loc(p, "u_ambient"),       loc(p, "u_sky"),
                loc(p, "u_eye"),         loc(p, "u_fog_density"),   loc(p, "u_far"),
                loc(p, "u_flash"),       loc(p, "u_shadow"),        loc(p, "u_light_to_world")};
    }
    flat = {loc(flat_p, "u_mvp"), loc(flat_p, "u_color")};
    depth_mvp = loc(depth_p, "u_mvp");
    sky = {loc(sky_p, "u_forward"), loc(sky_p, "u_right"),  loc(sky_p, "u_up"),
           loc(sky_p, "u_horizon"), loc(sky_p, "u_zenith"), loc(sky_p, "u_sun_dir")};
    sprite = {loc(sprite_p, "u_view_proj"), loc(sprite_p, "u_sky"), loc(sprite_p, "u_eye"),
              loc(sprite_p, "u_fog_density"), loc(sprite_p, "u_far")};
    ui = {loc(ui_p, "u_canvas"), loc(ui_p, "u_px"), loc(ui_p, "u_text"), loc(ui_p, "u_turn")};
  }
};

// Takes the cheaper shader when the item cannot lie on the shadow map. The choice depends on
// on_shadow_map, so one ground may use both ground variants for different chunks.
SceneRenderer::LitVariant SceneRenderer::variant_for(bool ground, bool shadowed) {
  if (ground) return shadowed ? kGroundShadowed : kGround;
  return shadowed ? kObjectShadowed : kObject;
}

SceneRenderer::SceneRenderer() {
  // Indexed by LitVariant, so the order must follow that enum. These sources carry no version line
  // of their own, whereas the programs built below without a head bring theirs.
  constexpr const char* kVariantHeads[kLitVariants] = {
      "#version 330 core\n",
      "#version 330 core\n#define SHADOWED\n",
      "#version 330 core\n#define GROUND\n",
      "#version 330 core\n#define GROUND\n#define SHADOWED\n",
  };
  for (int v = 0; v < kLitVariants; ++v)
    lit_[v] = program(shaders::kLitVertex, shaders::kLitFragment, kVariantHeads[v]);
  flat_ = program(shaders::kFlatVertex, shaders::kFlatFragment);
  depth_ = program(shaders::kDepthVertex, shaders::kDepthFragment);
  sky_ = program(shaders::kSkyVertex, shaders::kSkyFragment);
  sprite_ = program(shaders::kSpriteVertex, shaders::kSpriteFragment);
  ui_ = program(shaders::kUiVertex, shaders::kUiFragment);
  u_ = std::make_unique<Uniforms>(lit_, flat_, depth_, sky_, sprite_, ui_);
  // ui_turn sets a uniform, and glUniform acts on the program in use, so ui_ has to be current
  // first.
  glUseProgram(ui_);
  ui_turn({});  // unturned unless a widget says otherwise
  glUseProgram(0);

  glGenTextures(1, &shadow_tex_);
  glBindTexture(GL_TEXTURE_2D, shadow_tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
               GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With the compare mode on, a sampler returns the result of a depth test instead of the depth
  // itself, and linear filtering blends neighbouring results, which softens shadow edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadow_fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
  // The framebuffer has a depth attachment and no colour, so drawing to and reading from colour
  // buffers is turned off. Some drivers would otherwise report it incomplete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  glGenVertexArrays(1, &quad_vao_);
  glGenBuffers(1, &quad_vbo_);
  glBindVertexArray(quad_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

  glGenVertexArrays(1, &sprite_vao_);
  glGenBuffers(1, &sprite_vbo_);
  glBindVertexArray(sprite_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo_);
  // A sprite vertex is nine floats: position (3), texture coordinates (2) and colour (4), hence
  // the offsets 3 and 5 below. draw_particles writes them in this order.
  constexpr GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));

  glGenVertexArrays(1, &ui_vao_);
  glGenBuffers(1, &ui_vbo_);
  glBindVertexArray(ui_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  constexpr GLsizei ui_stride = kUiFloats * sizeof(float);
  const int ui_sizes[] = {2, 2, 4, 4, 2};
  // Counts floats, not bytes: the five attributes start at 0, 2, 4, 8 and 12.
  size_t at = 0;
  for (GLuint a = 0; a < 5; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, ui_sizes[a], GL_FLOAT, GL_FALSE, ui_stride,
                          reinterpret_cast<void*>(at * sizeof(float)));
    at += static_cast<size_t>(ui_sizes[a]);
  }
  glBindVertexArray(0);

  text_ = std::make_unique<TextCache>();
}

// The GL names are given back by calls into GL, so the context they were made in must still be
// current when this runs.
SceneRenderer::~SceneRenderer() {
  text_.reset();
  for (auto& [key, g] : gpu_) {
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteVertexArrays(1, &g.vao);
  }
  glDeleteBuffers(1, &quad_vbo_);
  glDeleteVertexArrays(1, &quad_vao_);
  glDeleteBuffers(1, &sprite_vbo_);
  glDeleteVertexArrays(1, &sprite_vao_);
  glDeleteBuffers(1, &ui_vbo_);
  glDeleteVertexArrays(1, &ui_vao_);
  glDeleteFramebuffers(1, &shadow_fbo_);
  glDeleteTextures(1, &shadow_tex_);
  for (GLuint p : lit_) glDeleteProgram(p);
  for (GLuint p : {flat_, depth_, sky_, sprite_, ui_}) glDeleteProgram(p);
}

// Returns the buffers for a model, making them on first sight. The key is the serial and not the
// address, so a rebuilt model with a new serial gets new buffers while the old ones age out in
// collect. Contents are not compared: a model changed in place under the same serial would keep
// showing its old shape. A hit also renews last_frame, which keeps the mesh from being dropped.
const SceneRenderer::GpuMesh& SceneRenderer::upload(const Model& model) {
  auto it = gpu_.find(model.serial);
  if (it != gpu_.end()) {
    it->second.last_frame = frame_;
    return it->second;
  }
  const MergedMesh mesh = model.merged();
  GpuMesh g;
  g.count = static_cast<int>(mesh.indices.size());
  g.casts_shadow = mesh.casts_shadow;
  g.ground = mesh.ground;
  // Ground counts as two-sided whatever the model says, so collect never asks for culling on it.
  g.two_sided = mesh.two_sided || mesh.ground;
  g.last_frame = frame_;
  for (const MeshChunk& c : mesh.chunks)
    g.chunks.push_back({c.first, c.count, c.lowest, c.highest, c.coarse_first, c.coarse_count,
                        c.coarse_lowest, c.coarse_highest, (c.bounds_min + c.bounds_max) * 0.5f,
                        (c.bounds_max - c.bounds_min).length() * 0.5f});
  // Position, normal, texture coordinates, then the surfaces after all vertices.
  const auto vertex_bytes = static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex));
  // One buffer holds three blocks one after another: vertices, then surfaces, then tints.
  // Attributes 3 and 4 start at the ends of the blocks before them, so these sizes serve as
  // offsets too.
  const auto surface_bytes = static_cast<GLsizeiptr>(mesh.surfaces.size() * sizeof(float));
  const auto tint_bytes = static_cast<GLsizeiptr>(mesh.tints.size() * sizeof(Vec3));
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, vertex_bytes + surface_bytes + tint_bytes, nullptr, GL_STATIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, mesh.vertices.data());
  glBufferSubData(GL_ARRAY_BUFFER, vertex_bytes, surface_bytes, mesh.surfaces.data());
  glBufferSubData(GL_ARRAY_BUFFER, vertex_bytes + surface_bytes, tint_bytes, mesh.tints.data());
  // The index buffer binding is recorded in the vertex array, so it has to be bound while g.vao
  // is. draw_range then needs to bind nothing but the vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(float), reinterpret_cast<void*>(vertex_bytes));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3),
                        reinterpret_cast<void*>(vertex_bytes + surface_bytes));
  glBindVertexArray(0);
  return gpu_.emplace(model.serial, g).first->second;
}

// Fills items_ with what the camera can see, uploading as needed, and sorts it for the passes that
// follow. Whole models are tested first. A model cut into chunks is then tested again piece by
// piece, each surviving piece becoming an item of its own.
void SceneRenderer::collect(World& world, const Mat4& view_proj, Vec3 eye, float far_clip) {
  items_.clear();
  const Frustum frustum(view_proj);
  for (Renderer* r : world.find_all<Renderer>()) {
    if (!r->visible()) continue;
    const Object& o = r->object();
    const Model& model = meshes_.for_renderer(*r);
    if (model.parts.empty()) continue;
    const Mat4 world_m = Mat4::trs(o.position(), o.rotation(), o.lossy_scale());
    const Vec3 mid = (model.bounds_min + model.bounds_max) * 0.5f;
    const Vec3 s = o.lossy_scale();
    // Half the diagonal of the bounds times the largest scale, so the sphere holds the model
    // however it is turned or stretched. A half diagonal of 2 m with a scale of (1,3,1) gives 6 m.
    // The absolute values matter because a mirrored object has a negative scale.
    const float radius = (model.bounds_max - model.bounds_min).length() * 0.5f *
                         std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const Vec3 centre = world_m.transform_point(mid);
    if (distance(centre, eye) - radius > far_clip || !frustum.sees(centre, radius)) {
      // Out of view; it may still throw a shadow into it, which the shadow pass accepts.
      ++stats_.culled;
      continue;
    }
    const std::shared_ptr<Material> mat = r->material();
    // Without a material the model is drawn white. Emission is black unless its keyword is
    // switched on, even if the material has an emission colour.
    const Color color = mat ? mat->color : Color::white();
    const Color emission =
        mat && mat->is_keyword_enabled("_EMISSION") ? mat->emission_color : Color{0, 0, 0, 1};
    Item it;
    it.mesh = &upload(model);
    it.model = world_m;
    it.color = color;
    it.emission = emission;
    it.accent = mat ? mat->accent_color : Color::white();
    it.uv_offset = mat ? mat->main_texture_offset : Vec2{};
    it.transparent = color.a < 0.999f;
    it.casts = it.mesh->casts_shadow;
    // Culling needs a closed model whose faces look out. A see-through one keeps its back faces,
    // since they can be seen through the front.
    it.cull = cull_back_faces_ && !it.mesh->two_sided && !it.transparent;
    it.mirrored = mirrors(world_m);
    it.outline = outline_of(o);
    it.centre = centre;
    it.radius = radius;
    // Kept apart from radius, which is overwritten for ground pieces below. Pieces of one ground
    // thus share an order and sort among themselves by distance.
    it.order = radius;
    // An uncut model is its single chunk, and the test above has already accepted it.
    if (it.mesh->chunks.size() == 1) {
      const GpuChunk& c = it.mesh->chunks.front();
      it.first = c.first;
      it.count = c.count;
      it.lowest = c.lowest;
      it.highest = c.highest;
      items_.push_back(it);
      continue;
    }
    // A wide ground: only its pieces in view.
    const float grow = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    for (const GpuChunk& c : it.mesh->chunks) {
      const Vec3 at = world_m.transform_point(c.centre);
      const float reach = c.radius * grow;
      if (distance(at, eye) - reach > far_clip || !frustum.sees(at, reach)) continue;
      Item piece = it;
      // Afar, where a cell is a pixel or two high, half the corners each way do as well.
      const bool coarse = c.coarse_count > 0 && distance(at, eye) - reach > kCoarseFrom;
      // The distance is to the near side of the piece. With its centre at 100 m, a reach of 15 m
      // leaves 85 m and draws it coarse, while a reach of 25 m leaves 75 m and keeps it fine. All
      // four values switch together, because lowest and highest must describe the very indices
      // drawn.
      piece.first = coarse ? c.coarse_first : c.first;
      piece.count = coarse ? c.coarse_count : c.count;
      piece.lowest = coarse ? c.coarse_lowest : c.lowest;
      piece.highest = coarse ? c.coarse_highest : c.highest;
      piece.centre = at;
      piece.radius = reach;
      items_.push_back(piece);
    }
  }
  // Near to far, then the ground, the smaller piece before the wider one under it, so that
  // pixels already covered are not shaded again.
  std::sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
    // Shadow casters come first and the rest, such as terrain, after them. The distance decides
    // just between items that tie on the earlier keys, which keeps the ordering consistent as
    // std::sort requires.
    if (a.casts != b.casts) return a.casts;
    if (!a.casts && a.order != b.order) return a.order < b.order;
    return (a.centre - eye).length_sq() < (b.centre - eye).length_sq();
  });
  // Meshes of models that are gone (a rebuilt terrain) are let go after a while.
  for (auto g = gpu_.begin(); g != gpu_.end();) {
    // Counted in pictures drawn by this renderer, not in frames of the world. Meshes stamped
    // during this call have a difference of 0, so no pointer in items_ is left dangling.
    if (frame_ - g->second.last_frame > 600) {
      glDeleteBuffers(1, &g->second.vbo);
      glDeleteBuffers(1, &g->second.ibo);
      glDeleteVertexArrays(1, &g->second.vao);
      g = gpu_.erase(g);
    } else {
      ++g;
    }
  }
}

// lowest and highest are a promise to the driver about which vertices the indices name, and GL
// leaves the outcome open if an index falls outside them. first counts indices while GL wants
// bytes: 300 becomes an offset of 1200.
void SceneRenderer::draw_range(const Item& it) {
  glBindVertexArray(it.mesh->vao);
  glDrawRangeElements(GL_TRIANGLES, it.lowest, it.highest, static_cast<GLsizei>(it.count), GL_UNSIGNED_INT,
                      reinterpret_cast<void*>(static_cast<uintptr_t>(it.first) * sizeof(uint32_t)));
}

// Draws the depth of the casters in items_ as seen from the light. It leaves its own framebuffer
// and viewport in place, so the caller must put back the picture's before drawing on.
void SceneRenderer::draw_shadows(const Mat4& light_vp) {
  // Kept outside stats_, which is cleared for each picture: when the map is reused, the count from
  // its last drawing is still the one to report.
  shadow_casters_ = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, more on steep faces, so that a lit
  // surface does not shade itself in stripes.
  glPolygonOffset(2.f, 4.f);
  glUseProgram(depth_);
  const GLint mvp = u_->depth_mvp;
  for (const Item& it : items_) {
    // What lies off the map casts nothing onto it.
    if (!it.casts || it.transparent || !on_shadow_map(light_vp, it.centre, it.radius)) continue;
    ++shadow_casters_;
    const Mat4 m = light_vp * it.model;
    glUniformMatrix4fv(mvp, 1, GL_FALSE, m.m);
    draw_range(it);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws either the opaque or the see-through items with the lit shaders. The per-frame uniforms
// are set beforehand by draw, so this sends just what differs per item. The blending and
// depth-write modes are the caller's to choose.
void SceneRenderer::draw_items(bool transparent) {
  // Matches no variant, so the first item always selects its program.
  int in_use = -1;
  unsigned unsent = 0;  // triangles drawn since the last hand-over
  for (const Item& it : items_) {
    if (it.transparent != transparent) continue;
    // The items come near to far: the shadowed ones together, the ground after the rest.
    const LitVariant v = variant_for(it.mesh->ground, on_shadow_map(shadow_vp_, it.centre, it.radius));
    if (v != in_use) {
      glUseProgram(lit_[v]);
      in_use = v;
    }
    const Uniforms::Lit& u = u_->lit[v];
    // Only the outlined mark the stencil: an occluder in front of them still hides the
    // outline by depth.
    if (it.outline) glEnable(GL_STENCIL_TEST);
    else glDisable(GL_STENCIL_TEST);
    glUniformMatrix4fv(u.model, 1, GL_FALSE, it.model.m);
    float n[9];
    normal_matrix(it.model, n);
    glUniformMatrix3fv(u.normal, 1, GL_FALSE, n);
    set4(u.color, it.color);
    set3(u.emission, it.emission);
    set3(u.accent, it.accent);
    glUniform2f(u.uv_offset, it.uv_offset.x, it.uv_offset.y);
    set_culling(it.cull, it.mirrored);
    draw_range(it);
    ++stats_.draws;
    // A software renderer shades what it was handed on threads of its own: the opaque
    // pieces go every few thousand triangles, so that the near ones are shaded while the
    // far ones are still being sent.
    unsent += it.count / 3;
    if (!transparent && unsent >= kHandOverTriangles) {
      glFlush();
      unsent = 0;
    }
  }
}

// Remembers the last state sent and calls GL on a change alone. draw therefore has to bring GL and
// these two flags into agreement at the start, and culling should not be switched elsewhere in
// between.
void SceneRenderer::set_culling(bool cull, bool mirrored) {
  if (cull != culling_) {
    if (cull) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
    culling_ = cull;
  }
  // The models wind their faces counter-clockwise seen from outside, in the world's
  // left-handed axes; the view mirrors them into GL's right-handed ones, so they come
  // out clockwise on the screen unless their own transform mirrors them back.
  if (cull && mirrored == front_cw_) {
    // The wanted state is clockwise unless mirrored, so a change is due exactly when mirrored
    // equals front_cw_. With culling off the winding is left alone, as it has no effect on what is
    // drawn.
    front_cw_ = !mirrored;
    glFrontFace(front_cw_ ? GL_CW : GL_CCW);
  }
}

void SceneRenderer::draw_outlines() {
  // The outlined parts, a little larger, only where the parts themselves did not draw.
  glStencilFunc(GL_NOTEQUAL, 1, 0xff);
  // The outlines read the stencil marks without altering them, so overlapping outlined parts all
  // see the marks that draw_items left.
  glStencilMask(0x00);
  glDepthMask(GL_FALSE);
  glUseProgram(flat_);
  const GLint mvp = u_->flat.mvp, color = u_->flat.color;
  const Object* counted = nullptr;
  for (const Item& it : items_) {
    if (!it.outline) continue;
    if (&it.outline->object() != counted) {
      counted = &it.outline->object();
      ++stats_.outlined;
    }
    // About `width` pixels wider on each side, however far the enemy and narrow the view.
    const float pixel = world_per_pixel_ * std::max(1.f, distance(it.centre, eye_));
    // The growth wanted in metres over roughly the part's own half size. With a pixel of 0.1 m, a
    // width of 2 and a radius of 5 m it is 1 + 0.5 / 3, about 1.17. The floor of 0.5 keeps tiny
    // parts from swelling out of all proportion.
    const float grow =
        1.f + std::max(1.f, it.outline->width) * 2.5f * pixel / std::max(0.5f, it.radius * 0.6f);
    // Moves the part's centre to the origin, scales, and moves it back. Scaling about the world's
    // origin would shift the part instead of widening it in place.
    const Mat4 scaled = Mat4::trs(it.centre, {}, Vec3::one() * grow) *
                        Mat4::trs(it.centre * -1.f, {}, Vec3::one()) * it.model;
    const Mat4 m = view_proj_ * scaled;
    glUniformMatrix4fv(mvp, 1, GL_FALSE, m.m);
    // White stands for a colour that was not chosen.
    const Color c = it.outline->color == Color::white() ? kOutlineDefault : it.outline->color;
    set4(color, c);
    draw_range(it);
  }
  // glClear obeys the depth and stencil masks, so leaving either off would make the next picture's
  // clear skip that buffer.
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
}

// Gathers the particles of the running effects and draws them as squares facing the camera, in one
// call. The fog uniforms of the sprite program must already be set. Blending is left on for the
// passes after it.
void SceneRenderer::draw_particles(World& world, const Mat4& view_proj, Vec3 eye, Quat eye_rotation) {
  std::vector<Particle> particles;
  for (ParticleSystem* fx : world.find_all<ParticleSystem>()) {
    if (!fx->running()) continue;
    const Object& o = fx->object();
    // The effect's address serves as the seed, so two effects differ while each keeps its own look
    // from frame to frame.
    emit_particles(*fx, style_for(o.name()), o.position(),
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fx) >> 4), particles);
  }
  stats_.particles = static_cast<int>(particles.size());
  if (particles.empty()) return;
  // Far to near across all effects, because each blended puff must go over what lies behind it.
  std::sort(particles.begin(), particles.end(), [&](const Particle& a, const Particle& b) {
    return (a.position - eye).length_sq() > (b.position - eye).length_sq();
  });
  const Vec3 right = eye_rotation * Vec3::right(), up = eye_rotation * Vec3::up();
  std::vector<float> v;
  // Two triangles per particle, six vertices of nine floats.
  v.reserve(particles.size() * 6 * 9);
  for (const Particle& p : particles) {
    const float h = p.size * 0.5f;
    const Vec3 corners[4] = {p.position + (right * -h) + (up * -h), p.position + right * h + (up * -h),
                             p.position + right * h + up * h, p.position + (right * -h) + up * h};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k : {0, 1, 2, 0, 2, 3})
      v.insert(v.end(), {corners[k].x, corners[k].y, corners[k].z, uv[k][0], uv[k][1], p.color.r, p.color.g,
                         p.color.b, p.color.a});
  }
  glUseProgram(sprite_);
  glUniformMatrix4fv(u_->sprite.view_proj, 1, GL_FALSE, view_proj.m);
  glBindVertexArray(sprite_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  // Puffs are still hidden by solid things in front, but do not write depth, so they cannot cut
  // pieces out of one another.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 9));
  glDepthMask(GL_TRUE);
}

// Puts GL into the state that the ui_ functions expect and makes ui_ the current program, which
// ui_turn relies on for its uniform and ui_flush for its draw. Depth testing stays off until draw
// enables it again for the next scene.
void SceneRenderer::begin_ui() {
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_);
  glUniform2f(u_->ui.canvas, canvas_.x, canvas_.y);
  // The size of a screen pixel in canvas units: at 1.5 pixels per unit it is about 0.67.
  glUniform1f(u_->ui.px, 1.f / canvas_scale_);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(u_->ui.text, 0);
}

void SceneRenderer::ui_turn(const WidgetTurn& turn) {
  // Turned widgets are few (the turret dial): a change of turn ends the batch.
  if (ui_turn_set_ && turn.degrees == ui_turn_now_.degrees && turn.offset.x == ui_turn_now_.offset.x &&
      turn.offset.y == ui_turn_now_.offset.y)
    return;
  // Rectangles already batched belong to the old turn and have to be drawn before the uniform
  // changes. ui_turn_set_ makes the very first call go through even when it asks for no turn.
  ui_flush();
  ui_turn_now_ = turn;
  ui_turn_set_ = true;
  const float a = turn.degrees * kDeg2Rad;
  glUniform4f(u_->ui.turn, std::cos(a), std::sin(a), turn.offset.x, turn.offset.y);
}

// Appends one rectangle, plain or carrying a text, to the batch. Nothing shows until ui_flush.
// Order within the batch is drawing order, so later rectangles lie over earlier ones.
void SceneRenderer::ui_rect(CanvasRect r, Color c, float radius, const TextTexture* text) {
  // Texts of their own texture break the batch; the atlas's share it.
  if (text && text->texture != ui_texture_) {
    // A texture of 0 means that the batch holds plain rectangles alone. They do not care which
    // texture is bound, so the text can join them without a flush.
    if (ui_texture_ != 0) ui_flush();
    ui_texture_ = text->texture;
  }
  // A radius over half the shorter side would make the corners overlap: 8 on a 40 × 10 bar becomes
  // 5, which gives round ends.
  const float rad = std::min({radius, r.size().x * 0.5f, r.size().y * 0.5f});
  const float shape = text ? 1.f : 0.f;
  const float u0 = text ? text->u0 : 0, u1 = text ? text->u1 : 1;
  const float top = text ? text->v0 : 0, bottom = text ? text->v1 : 1;
  auto corner = [&](float x, float y, float u, float v) {
    // The whole rectangle and its radius are repeated on each vertex rather than set as uniforms,
    // so rectangles of different shapes fit in one draw.
    ui_batch_.insert(ui_batch_.end(),
                     {x, y, u, v, c.r, c.g, c.b, c.a, r.min.x, r.min.y, r.max.x, r.max.y, rad, shape});
  };
  // Canvas y grows upwards, so the upper edge at max.y takes the text's top coordinate and the
  // lower edge its bottom one.
  corner(r.min.x, r.min.y, u0, bottom);
  corner(r.max.x, r.min.y, u1, bottom);
  corner(r.max.x, r.max.y, u1, top);
  corner(r.min.x, r.min.y, u0, bottom);
  corner(r.max.x, r.max.y, u1, top);
  corner(r.min.x, r.max.y, u0, top);
  ++stats_.widgets;
}

// Takes window pixels counted from the lower left, as glScissor does. Pending rectangles are sent
// under the old clip before the new one is set.
void SceneRenderer::ui_clip(int x, int y, int w, int h) {
  if (ui_clipped_ && ui_scissor_[0] == x && ui_scissor_[1] == y && ui_scissor_[2] == w && ui_scissor_[3] == h)
    return;
  ui_flush();
  ui_clipped_ = true;
  ui_scissor_[0] = x;
  ui_scissor_[1] = y;
  ui_scissor_[2] = w;
  ui_scissor_[3] = h;
  glScissor(x, y, w, h);
}

// Sends the batch and starts an empty one. It must run before any change of program, scissor or
// turn that the batched rectangles should not see. An empty batch costs nothing, so callers need
// not check first.
void SceneRenderer::ui_flush() {
  if (ui_batch_.empty()) return;
  glBindVertexArray(ui_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_batch_.size() * sizeof(float)), ui_batch_.data(),
               GL_STREAM_DRAW);
  if (ui_texture_ != 0) glBindTexture(GL_TEXTURE_2D, ui_texture_);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ui_batch_.size() / kUiFloats));
  ui_batch_.clear();
  // Makes the next text take the free way in ui_rect, since the empty batch is tied to no texture.
  ui_texture_ = 0;
  ++stats_.ui_draws;
}

// Lays the text out as a block centred vertically in the box and hands each line to ui_rect. Both
// size and box are in canvas units.
void SceneRenderer::ui_text(const std::string& s, CanvasRect r, Color c, float size, TextAlign align,
                            bool bold, bool wrap) {
  // Broken and sized as the layout checks measure it; a line that still comes out wider
  // than its box (hinting at small sizes) is drawn narrower rather than spilling.
  const FittedText fitted = fit_text(s, size, bold, r.size(), wrap);
  // Glyphs are made at their size on the screen and not stretched: 14 units at 1.5 pixels per unit
  // ask for 21 pixels.
  const int px = static_cast<int>(std::lround(fitted.size * canvas_scale_));
  const float line_h = kTextLineHeight * fitted.size;
  const float room = r.size().x - 2 * kTextSideSlack * fitted.size;
  float top = r.center().y + line_h * static_cast<float>(fitted.lines.size()) * 0.5f;
  for (const std::string& line : fitted.lines) {
    const TextTexture* t = line.empty() ? nullptr : text_->get(line, px, bold, 0);
    // Moves down before the check, so an empty line still takes up its height. With two lines of
    // 20 units around a centre of 100, top starts at 120 and the lines stand on 100 and 80.
    top -= line_h;
    if (!t) continue;
    float w = static_cast<float>(t->width) / canvas_scale_;
    float h = static_cast<float>(t->height) / canvas_scale_;
    // Shrinks both ways by the same factor to keep the letters' shape: 100 × 20 in a room of 90
    // becomes 90 × 18. The height goes first, as it needs the old width. A box without room is
    // left alone, since the factor would be zero or negative.
    if (w > room && room > 0) {
      h *= room / w;
      w = room;
    }
    float x = align == TextAlign::kLeft    ? r.min.x + kTextSideSlack * fitted.size
              : align == TextAlign::kRight ? r.max.x - kTextSideSlack * fitted.size - w
                                           : r.center().x - w * 0.5f;
    float y = top + (line_h - h) * 0.5f;
    // Whole pixels keep the glyphs sharp.
    x = std::round(x * canvas_scale_) / canvas_scale_;
    y = std::round(y * canvas_scale_) / canvas_scale_;
    ui_rect({{x, y}, {x + w, y + h}}, c, 0, t);
  }
}

namespace {

// What a button that is not laid out yet says: its first text, else its object's name.
std::string caption_of(const Object& o) {
  // Looks at direct children alone and skips texts that are empty or not running.
  for (const Object* c : o.children())
    if (const Text* t = c->get<Text>(); t && t->running() && !t->text.empty()) return t->text;
  return o.name();
}

}  // namespace

// Draws a widget flagged as flowed in a simple uniform style, with a fixed text size and an inset
// of 10 units on both sides. A running slider takes precedence over a button, and a button over a
// text.
void SceneRenderer::draw_flowed(const PlacedWidget& w, Color plate) {
  const Object& o = *w.object;
  ui_rect(w.rect, plate, 8.f);
  const CanvasRect inner{w.rect.min + Vec2{10, 0}, w.rect.max - Vec2{10, 0}};
  if (const Slider* s = o.get<Slider>(); s && s->running()) {
    const float span = s->max_value - s->min_value;
    // The share of the range covered, with 0 for an empty range instead of a division by zero.
    // From 0 to 10 a value of 2.5 gives 0.25, which puts the knob a quarter of the way along.
    const float t = span != 0 ? (s->value() - s->min_value) / span : 0.f;
    const float mid = inner.center().y;
    ui_rect({{inner.min.x, mid - 3}, {inner.max.x, mid + 3}}, {0.1f, 0.1f, 0.1f, 0.8f}, 3);
    const float kx = inner.min.x + inner.size().x * t;
    ui_rect({{kx - 9, mid - 9}, {kx + 9, mid + 9}}, {1.f, 0.72f, 0.2f, 1}, 9);
    return;
  }
  if (o.get<Button>()) {
    ui_text(caption_of(o), inner, Color::white(), 16, TextAlign::kCenter, true, false);
  } else if (const Text* t = o.get<Text>()) {
    ui_text(t->text, inner, t->color, 16, TextAlign::kLeft, t->bold, false);
  }
}

// Draws the placed widgets in the order place_widgets returns them, so later ones cover earlier
// ones. It needs no camera and runs even when there is no scene to show.
void SceneRenderer::draw_widgets(World& world, const Object* pressed) {
  const std::vector<PlacedWidget> placed = place_widgets(world, canvas_);
  begin_ui();
  glEnable(GL_SCISSOR_TEST);
  // Forgets the clip remembered from an earlier picture, so the first widget is certain to set the
  // scissor.
  ui_clipped_ = false;
  for (const PlacedWidget& w : placed) {
    if (w.clip.empty()) continue;
    ui_turn(w.turn);
    ui_clip(static_cast<GLint>(std::floor(w.clip.min.x * canvas_scale_)),
            static_cast<GLint>(std::floor(w.clip.min.y * canvas_scale_)),
            static_cast<GLsizei>(std::ceil(w.clip.size().x * canvas_scale_)),
            static_cast<GLsizei>(std::ceil(w.clip.size().y * canvas_scale_)));
    const Object& o = *w.object;
    const Button* button = o.get<Button>();
    // Dimming comes from the widget's own running button when it may not be pressed. The pressed
    // look applies to the very object passed in, and both can combine in shade.
    const bool dimmed = button && button->running() && !button->interactable;
    const bool down = pressed == &o;
    auto shade = [&](Color c) {
      if (dimmed) c = {c.r * 0.5f + 0.2f, c.g * 0.5f + 0.2f, c.b * 0.5f + 0.2f, c.a * 0.6f};
      if (down) c = {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
      return c;
    };
    if (w.flowed) {
      draw_flowed(
          w, shade(button && button->running() ? Color{0.20f, 0.23f, 0.20f, 0.9f} : Color{0, 0, 0, 0.45f}));
      continue;
    }
    if (const Image* img = o.get<Image>(); img && img->running()) {
      CanvasRect r = w.rect;
      // The fill shortens the rectangle from the side opposite to where it starts. At 0.25, a bar
      // 200 units wide filling from the left keeps its leftmost 50 units.
      const float f = img->fill_amount();
      switch (img->fill_direction) {
        case FillDirection::kLeftToRight:
          r.max.x = r.min.x + (r.max.x - r.min.x) * f;
          break;
        case FillDirection::kRightToLeft:
          r.min.x = r.max.x - (r.max.x - r.min.x) * f;
          break;
        case FillDirection::kBottomToTop:
          r.max.y = r.min.y + (r.max.y - r.min.y) * f;
          break;
        case FillDirection::kTopToBottom:
          r.min.y = r.max.y - (r.max.y - r.min.y) * f;
          break;
      }
      if (f > 0) ui_rect(r, shade(img->color), img->corner_radius);
    } else if (button && button->running()) {
      // A button without an image of its own gets a plain plate.
      ui_rect(w.rect, shade({0.12f, 0.13f, 0.12f, 0.8f}), 10.f);
    } else if (const Slider* s = o.get<Slider>(); s && s->running()) {
      const float span = s->max_value - s->min_value;
      const float t = span != 0 ? (s->value() - s->min_value) / span : 0.f;
      const CanvasRect r = w.rect;
      const float mid = r.center().y;
      ui_rect({{r.min.x, mid - 4}, {r.max.x, mid + 4}}, {0.1f, 0.1f, 0.1f, 0.7f}, 4);
      ui_rect({{r.min.x, mid - 4}, {r.min.x + r.size().x * t, mid + 4}}, {1.f, 0.72f, 0.2f, 1}, 4);
      const float kx = r.min.x + r.size().x * t;
      ui_rect({{kx - 12, mid - 12}, {kx + 12, mid + 12}}, {0.95f, 0.95f, 0.92f, 1}, 12);
    }
    if (const Text* t = o.get<Text>(); t && t->running() && !t->text.empty())
      ui_text(t->text, w.rect, shade(t->color), t->font_size, t->alignment, t->bold, true);
    if (const MinimapView* map = o.get<MinimapView>(); map && map->running())
      draw_minimap(world, *map, w.rect);
  }
  // ui_turn flushes just when the turn changes, so the last widgets are sent explicitly while
  // their clip and turn are still in force. Resetting the turn then leaves the notice strip
  // upright.
  ui_flush();
  ui_turn({});
  glDisable(GL_SCISSOR_TEST);
}

// Runs after draw_widgets, with the scissor off, so the strip lies over the whole interface and
// spans the canvas. Its top edge is canvas_.y because y grows upwards.
void SceneRenderer::draw_notice() {
  if (notice_.empty()) return;
  begin_ui();
  // Slim, so that the HUD's top row still shows under it while it stays; two lines of the
  // small type fit a long profile path.
  constexpr float kHeight = 40.f, kSide = 16.f;
  const CanvasRect strip{{0.f, canvas_.y - kHeight}, {canvas_.x, canvas_.y}};
  ui_rect(strip, {0.62f, 0.07f, 0.05f, 0.93f}, 0.f);
  ui_text(notice_, {{strip.min.x + kSide, strip.min.y}, {strip.max.x - kSide, strip.max.y}}, Color::white(),
          14.f, TextAlign::kCenter, true, true);
  ui_flush();
}

void SceneRenderer::draw_minimap(World& world, const MinimapView& map, CanvasRect r) {
  const Object* centre = map.centre.get();
  // Without an object to centre on there is no origin for the map, and a range of zero or less
  // could not be divided by.
  if (!centre || map.range <= 0) return;
  const Vec3 at = centre->position();
  const float half = std::min(r.size().x, r.size().y) * 0.5f;
  const Vec2 mid = r.center();
  auto dot = [&](Vec3 p, const MinimapMarker& m) {
    // World x goes to the right and world z upwards, as shares of the range. The map does not turn
    // with its centre object. Markers beyond the range on either axis are dropped rather than
    // pinned to the edge.
    const Vec2 d{(p.x - at.x) / map.range, (p.z - at.z) / map.range};
    if (std::abs(d.x) > 1 || std::abs(d.y) > 1) return;
    const float s = 5.f * std::max(0.4f, m.size);
    const float room = std::max(0.f, half - s - 2.f);  // the whole dot stays on the map
    // With a half size of 100 and a marker of size 1, the dot's radius s is 5 and the room 93, so
    // a marker halfway out stands 46.5 units from the middle.
    const Vec2 c{mid.x + d.x * room, mid.y + d.y * room};
    ui_rect({c - Vec2{s, s}, c + Vec2{s, s}}, m.color, s);
  };
  for (MinimapMarker* m : world.find_all<MinimapMarker>())
    if (m->visible() && &m->object() != centre) dot(m->object().position(), *m);
  // The centre's own marker was skipped in the loop and comes last, so that it lies above the
  // others.
  if (const MinimapMarker* own = centre->get<MinimapMarker>(); own && own->visible()) dot(at, *own);
}

void SceneRenderer::draw_labels(World& world, const Mat4& view_proj, Vec3 eye) {
  glUseProgram(ui_);
  for (HealthLabel* label : world.find_all<HealthLabel>()) {
    if (!label->visible()) continue;
    const Vec3 at = label->object().position() + Vec3{0, kLabelHeight, 0};
    const float d = distance(at, eye);
    if (!label->visible_from(d)) continue;
    float clip[4];
    view_proj.project(at, clip);
    // A point at or behind the eye has a w near or below zero, and dividing by it would throw the
    // label to a wrong place on the screen.
    if (clip[3] <= 0.1f) continue;
    // Clip coordinates divided by w run from -1 to 1 and are mapped onto the canvas: 0.5 across a
    // canvas 1600 wide lands at 1200.
    const Vec2 p{(clip[0] / clip[3] * 0.5f + 0.5f) * canvas_.x,
                 (clip[1] / clip[3] * 0.5f + 0.5f) * canvas_.y};
    // The margin exceeds the 38 units that the bar and its frame reach from the middle, so a bar
    // partly in view is not dropped.
    if (p.x < -50 || p.y < -50 || p.x > canvas_.x + 50 || p.y > canvas_.y + 50) continue;
    const Vec2 half{36, 5};
    const CanvasRect back{p - half, p + half};
    ui_rect({back.min - Vec2{2, 2}, back.max + Vec2{2, 2}}, {0.05f, 0.05f, 0.05f, 0.65f}, 3);
    CanvasRect fill = back;
    fill.max.x = fill.min.x + (fill.max.x - fill.min.x) * label->fraction();
    if (label->fraction() > 0) ui_rect(fill, label->color, 2);
    if (!label->text.empty())
      ui_text(label->text, {{p.x - 80, p.y + 8}, {p.x + 80, p.y + 28}}, Color::white(), 14,
              TextAlign::kCenter, false, false);
    ++stats_.labels;
  }
  // The labels go out before draw_widgets sets its first clip.
  ui_flush();
}

// Draws one picture into whichever framebuffer is bound on entry. Without a main camera the scene
// is skipped and the widgets stand on the plain sky colour. It must be called with the renderer's
// GL context current.
void SceneRenderer::draw(World& world, int width, int height, const Object* pressed) {
  stats_ = {};
  ++frame_;
  // A window can report a size of zero, and the aspect and the canvas scale divide by these.
  width = std::max(1, width);
  height = std::max(1, height);
  canvas_ = canvas_size_for(width, height);
  canvas_scale_ = static_cast<float>(height) / canvas_.y;
  // The shadow pass binds a framebuffer of its own, so the caller's is remembered here and bound
  // again after it. This lets the picture go to an offscreen target as well as to the window.
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

  const Color sky = sky_colour(world);
  const RenderSettings& look = world.render_settings();
  Camera* camera = Camera::main(world);

  glViewport(0, 0, width, height);
  glClearColor(sky.r, sky.g, sky.b, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  if (camera) {
    const Object& co = camera->object();
    const Vec3 eye = co.position();
    const Quat eye_rot = co.rotation();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Keeps the far plane beyond the near one, as the projection divides by their difference.
    const float far_clip = std::max(camera->near_clip + 1.f, camera->far_clip);
    const Mat4 proj =
        camera->orthographic
            ? Mat4::ortho(-camera->orthographic_size * aspect, camera->orthographic_size * aspect,
                          -camera->orthographic_size, camera->orthographic_size, camera->near_clip, far_clip)
            : Mat4::perspective(std::clamp(camera->field_of_view, 1.f, 179.f), aspect,
                                std::max(0.01f, camera->near_clip), far_clip);
    const Mat4 view_proj = proj * Mat4::view(eye, eye_rot);
    eye_ = eye;
    // In perspective this is the height of a pixel one metre from the eye, which draw_outlines
    // multiplies by the distance. A 90 degree view 1000 pixels high gives 2 × 1 / 1000 = 0.002 m.
    world_per_pixel_ = camera->orthographic
                           ? 2.f * camera->orthographic_size / static_cast<float>(height)
                           : 2.f * std::tan(std::clamp(camera->field_of_view, 1.f, 179.f) * kDeg2Rad * 0.5f) /
                                 static_cast<float>(height);
    collect(world, view_proj, eye, far_clip);

    // The sun: the first running directional light.
    Vec3 to_sun = Vec3{0.3f, 0.8f, -0.5f}.normalized();
    Quat sun_rot = Quat::look_rotation(to_sun * -1.f);
    Color sun = {1.f, 0.95f, 0.85f, 1};
    for (Light* l : world.find_all<Light>())
      if (l->running() && l->type == LightType::kDirectional) {
        sun_rot = l->object().rotation();
        // A light shines along its forward axis, while the shading wants the direction towards the
        // sun, hence the reversal. Without a directional light the defaults above stay.
        to_sun = (sun_rot * Vec3::forward()) * -1.f;
        // Warm, as the battlefield's sun is.
        sun = {l->color.r * l->intensity * 1.05f, l->color.g * l->intensity * 0.97f,
               l->color.b * l->intensity * 0.85f, 1};
        break;
      }

    float flash = 0;
    for (ParticleSystem* fx : world.find_all<ParticleSystem>())
      if (fx->running()) {
        const float d = distance(fx->object().position(), eye);
        // An effect within 39 m lights the scene at full strength, and one 79 m away at 40 / 80, a
        // half. The strongest one counts, so many explosions together do not add up.
        flash = std::max(
            flash, flash_of(*fx, style_for(fx->object().name())) * std::clamp(40.f / (d + 1.f), 0.f, 1.f));
      }

    // The shadow map follows the view, snapped to whole texels so that still shadows do
    // not shimmer, and is drawn every second frame of the world: a shadow a frame late is
    // not seen. A picture taken later (a screenshot) draws it anew.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Puts GL into the state that the two flags claim, because set_culling skips calls it believes
    // needless. The shadow pass also draws with culling off.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    culling_ = front_cw_ = false;
    glDisable(GL_BLEND);
    const uint64_t now = world.frame_count();
    // A frame count lower than the remembered one can come from another or restarted world, and
    // the map is then drawn anew.
    if (!shadow_drawn_ || now < shadow_frame_ || now - shadow_frame_ >= kShadowEveryFrames) {
      Vec3 focus = eye + (eye_rot * Vec3::forward()) * (kShadowHalfExtent * 0.7f);
      const float texel = 2.f * kShadowHalfExtent / static_cast<float>(kShadowSize);
      const Vec3 r = sun_rot * Vec3::right(), u = sun_rot * Vec3::up();
      // Takes off what exceeds a whole number of texels along the light's two sideways axes. At 10
      // m along one, 85 texels of 0.1172 m make 9.961 m, so the focus steps back by 0.039 m. The
      // map thus moves in whole texels as the camera glides.
      focus = focus - r * std::fmod(dot(focus, r), texel) - u * std::fmod(dot(focus, u), texel);
      const Mat4 light_view = Mat4::view(focus + to_sun * 200.f, sun_rot);
      shadow_vp_ = Mat4::ortho(-kShadowHalfExtent, kShadowHalfExtent, -kShadowHalfExtent, kShadowHalfExtent,
                               kShadowNear, kShadowFar) *
                   light_view;
      draw_shadows(shadow_vp_);
      shadow_frame_ = now;
      shadow_drawn_ = true;
    }
    // The matrix the map was drawn with, kept along with it. When the map is reused, a fresh
    // matrix would place the old shadows wrongly.
    const Mat4& light_vp = shadow_vp_;

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);

    view_proj_ = view_proj;
    const Color amb = look.ambient_light;
    // A slope on the shadow map (texture units) back in the world: the transpose of the
    // map's turn and scale carries a cross product of its slopes onto the face's normal.
    float light_to_world[9];
    // GL reads the array column by column, so putting row c of the matrix into column c transposes
    // it. The factor 0.5 is there because clip space runs from -1 to 1 and a texture from 0 to 1.
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) light_to_world[c * 3 + r] = 0.5f * light_vp.at(c, r);
    // Uniforms belong to their program, so what holds for the whole picture is set on each of the
    // four variants before draw_items switches between them.
    for (int v = 0; v < kLitVariants; ++v) {
      const Uniforms::Lit& u = u_->lit[v];

      glUseProgram(lit_[v]);
      glUniformMatrix4fv(u.view_proj, 1, GL_FALSE, view_proj.m);
      glUniformMatrix4fv(u.light_vp, 1, GL_FALSE, light_vp.m);
      set3(u.light_dir, to_sun);
      set3(u.light_color, sun);
      // The scene's ambient with a cool fill, so that faces turned from the sun keep their colour.
      set3(u.ambient, Vec3{amb.r * 0.9f + 0.30f, amb.g * 0.95f + 0.33f, amb.b + 0.40f});
      set3(u.sky, sky);
      set3(u.eye, eye);
      glUniform1f(u.fog_density, look.fog ? look.fog_density : 0.f);
      glUniform1f(u.far, far_clip);
      set3(u.flash, Vec3{1.f, 0.6f, 0.3f} * flash);
      glUniform1i(u.shadow, 1);
      glUniformMatrix3fv(u.light_to_world, 1, GL_FALSE, light_to_world);
    }
    // The shadow map sits on unit 1, matching u_shadow. Unit 0 is made active again because the
    // interface binds its text textures to whichever unit is active.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
    glActiveTexture(GL_TEXTURE0);

    // Writes a 1 wherever an outlined item passes the depth test and keeps the old value where it
    // is hidden. draw_outlines then draws where no 1 stands.
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilMask(0xff);
    draw_items(false);
    // The outlines grow every face, the far ones too.
    set_culling(false, false);
    // draw_items leaves the stencil test as its last item needed it, so it is set explicitly here.
    glEnable(GL_STENCIL_TEST);
    draw_outlines();
    glDisable(GL_STENCIL_TEST);
    // The sky fills what the battlefield left empty: drawn after it, it shades no pixel twice.
    const float tan_half = std::tan(std::clamp(camera->field_of_view, 1.f, 179.f) * kDeg2Rad * 0.5f);
    glDepthMask(GL_FALSE);
    glUseProgram(sky_);
    set3(u_->sky.forward, eye_rot * Vec3::forward());
    // The three vectors span the view one metre ahead: tan_half is half its height there, and
    // times the aspect half its width.
    set3(u_->sky.right, (eye_rot * Vec3::right()) * (tan_half * aspect));
    set3(u_->sky.up, (eye_rot * Vec3::up()) * tan_half);
    set3(u_->sky.horizon, sky);
    // Overhead the sky is deeper than at the horizon, but in fog both are the same, so no gradient
    // shows through it.
    const Color zenith =
        look.fog ? sky : Color{sky.r * 0.62f, sky.g * 0.74f, std::min(1.f, sky.b * 1.05f), 1};
    set3(u_->sky.zenith, zenith);
    set3(u_->sky.sun_dir, to_sun);
    glBindVertexArray(quad_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // See-through items are tested against the solid ones but write no depth, so they do not hide
    // the particles drawn after them.
    glDepthMask(GL_FALSE);
    draw_items(true);
    set_culling(false, false);
    glDepthMask(GL_TRUE);

    // Set here because draw_particles sends just the view matrix. Uniform values stay with the
    // program until they are changed.
    glUseProgram(sprite_);
    set3(u_->sprite.sky, sky);
    set3(u_->sprite.eye, eye);
    glUniform1f(u_->sprite.fog_density, look.fog ? look.fog_density : 0.f);
    glUniform1f(u_->sprite.far, far_clip);
    draw_particles(world, view_proj, eye, eye_rot);

    begin_ui();
    ui_turn({});
    draw_labels(world, view_proj, eye);
  }

  draw_widgets(world, pressed);
  draw_notice();
  stats_.shadow_casters = shadow_casters_;
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  text_->end_frame();
}

}  // namespace engine::frontend
