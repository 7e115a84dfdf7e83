#pragma once
// GLSL 3.30 core sources of the window's programs.

namespace engine::frontend::shaders {

// The lit programs come in variants, each the body below after a line of defines: the
// software renderer runs both sides of every branch, so what a draw does not need is left
// out of its program rather than skipped at run time.
//   GROUND    the whole mesh is ground: tinted by its corners, lit flat by each face's slope
//   SHADOWED  the mesh reaches onto the shadow map
// The surface colours are worked out per vertex; only the tread links and the concrete
// grid need the pixel. What goes from corner to pixel is packed into few vectors: each
// costs the software renderer a set-up per triangle.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in float a_surface;
layout(location = 4) in vec3 a_tint;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_proj;
uniform mat4 u_light_vp;
uniform vec4 u_color;
uniform vec3 u_accent;
uniform vec3 u_eye;
uniform float u_fog_density;
uniform float u_far;
out vec4 v_colour;  // the surface's colour, and how much of it shows through the haze
#ifdef SHADOWED
out vec3 v_light;  // where the point lies on the shadow map, in its texture's units
#endif
#ifdef GROUND
#ifndef SHADOWED
out vec3 v_world;
#endif
#else
out vec3 v_normal;
// The tread's own position or the concrete's place in the world, and the surface: the
// same at every corner of a part.
out vec4 v_pattern;
#endif

void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
#ifdef SHADOWED
  // The light's projection is orthographic: no divide, and it interpolates straight.
  v_light = (u_light_vp * w).xyz * 0.5 + 0.5;
#endif
#ifdef GROUND
#ifndef SHADOWED
  v_world = w.xyz;
#endif
  vec3 base = u_color.rgb * a_tint;
#else
  v_normal = u_normal_matrix * a_normal;
  int surface = int(a_surface + 0.5);
  v_pattern = vec4(surface == 1 ? a_pos : w.xyz, float(surface));
  vec3 base = u_color.rgb;
  if (surface == 2) {
    base *= a_tint;
  } else if (surface == 3) {
    base = u_accent;
  } else if (surface == 4) {
    base = base * 0.25 + vec3(0.07, 0.07, 0.07);
  }
#endif
  // The haze is worked out at the corners: it changes little across a face, and the
  // ground's faces cover half the picture.
  float d = distance(w.xyz, u_eye);
  float fd = u_fog_density * d;
  v_colour = vec4(base, exp(-fd * fd) * (1.0 - smoothstep(u_far * 0.6, u_far * 0.97, d)));
  gl_Position = u_view_proj * w;
}
)";

inline constexpr const char* kLitFragment = R"(
in vec4 v_colour;
#ifdef SHADOWED
in vec3 v_light;
uniform sampler2DShadow u_shadow;
#endif
#ifdef GROUND
#ifdef SHADOWED
uniform mat3 u_light_to_world;  // turns a slope on the shadow map back into the world's
#else
in vec3 v_world;
#endif
#else
in vec3 v_normal;
in vec4 v_pattern;
uniform vec2 u_uv_offset;
#endif
uniform vec4 u_color;
uniform vec3 u_emission;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_sky;
uniform vec3 u_flash;  // an explosion's warm light, already in its colour
out vec4 frag;

#ifdef SHADOWED
float lit_share(vec3 n) {
  vec3 p = v_light;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.003 * (1.0 - max(dot(n, u_light_dir), 0.0));
  // One filtered lookup: the linear compare already blends four texels.
  return texture(u_shadow, vec3(p.xy, p.z - bias));
}
#endif

void main() {
  vec3 base = v_colour.rgb;
#ifdef GROUND
  // The ground shares its corners; its faces are lit flat all the same, by the slope
  // of the triangle under the pixel (on the shadow map, whose place is at hand, when
  // the ground lies on it).
#ifdef SHADOWED
  vec3 n = normalize(u_light_to_world * cross(dFdx(v_light), dFdy(v_light)));
#else
  vec3 n = normalize(cross(dFdx(v_world), dFdy(v_world)));
#endif
  n = n.y < 0.0 ? -n : n;
  // A wall this steep is a chunk's skirt showing through a seam: lit as level ground.
  if (n.y < 0.2) n = vec3(0.0, 1.0, 0.0);
#else
  vec3 n = normalize(v_normal);
  float surface = v_pattern.w;
  if (surface > 0.5 && surface < 1.5) {
    // Tread links across the track, moving with the texture offset.
    float link = fract(v_pattern.z * 2.5 + u_uv_offset.x * 21.8);
    base = base * (link < 0.35 ? 0.22 : 0.4) + vec3(0.06);
  } else if (surface > 4.5) {
    vec2 g = abs(fract(v_pattern.xz * 0.25) - 0.5);
    base *= min(g.x, g.y) < 0.02 ? 0.85 : 1.0;
  }
#endif
  float diffuse = max(dot(n, u_light_dir), 0.0);
#ifdef SHADOWED
  diffuse *= lit_share(n);
#endif
  // A cool fill from the sky above and a little bounce from the ground.
  vec3 ambient = u_ambient * (0.75 + 0.25 * n.y);
  vec3 c = base * (ambient + u_light_color * diffuse + u_flash) + u_emission;
  frag = vec4(mix(u_sky, c, v_colour.a), u_color.a);
}
)";

// The outlines: the enemy's shape grown a little, in one colour.
inline constexpr const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_pos, 1.0); }
)";

inline constexpr const char* kFlatFragment = R"(#version 330 core
uniform vec4 u_color;
out vec4 frag;
void main() { frag = u_color; }
)";

// The shadow map's pass places corners as the outlines do.
inline constexpr const char* kDepthVertex = kFlatVertex;

// The empty main is enough: depth is written by the fixed pipeline, and no colour output is
// declared.
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// The view's direction goes straight across the screen: the corners work it out, and the
// pixel only measures its length.
inline constexpr const char* kSkyVertex = R"(#version 330 core
uniform vec3 u_forward;
uniform vec3 u_right;
uniform vec3 u_up;
out vec3 v_dir;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  v_dir = u_forward + u_right * p.x + u_up * p.y;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 v_dir;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform vec3 u_sun_dir;
out vec4 frag;
void main() {
  float inv = inversesqrt(dot(v_dir, v_dir));
  vec3 c = mix(u_horizon, u_zenith, clamp(v_dir.y * inv * 1.6, 0.0, 1.0));
  // A soft glow around the sun; no pow: that is dear on a software renderer.
  float sun = clamp((dot(v_dir, u_sun_dir) * inv - 0.985) * 66.0, 0.0, 1.0);
  frag = vec4(c + vec3(1.0, 0.9, 0.7) * (sun * sun * 0.6), 1.0);
}
)";

// Positions arrive in world space, so there is no model matrix. The haze lines repeat those of
// kLitVertex and have to change together with them, or sprites would stand out from the meshes
// beside them.
inline constexpr const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform float u_fog_density;
uniform float u_far;
out vec2 v_uv;
out vec4 v_color;
out float v_fog;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  float d = distance(a_pos, u_eye);
  float fd = u_fog_density * d;
  v_fog = exp(-fd * fd) * (1.0 - smoothstep(u_far * 0.6, u_far * 0.97, d));
  gl_Position = u_view_proj * vec4(a_pos, 1.0);
}
)";

// The quad's texture coordinates serve as a shape: r is 0 in the middle, 1 where the disc touches
// the sides and about 1.41 in the corners. Nearly clear pixels are discarded, so they leave
// neither colour nor depth behind. Haze changes the colour alone, not the alpha.
inline constexpr const char* kSpriteFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
in float v_fog;
uniform vec3 u_sky;
out vec4 frag;
void main() {
  float r = length(v_uv * 2.0 - 1.0);
  float a = v_color.a * smoothstep(1.0, 0.35, r);
  if (a < 0.004) discard;
  frag = vec4(mix(u_sky, v_color.rgb, v_fog), a);
}
)";

// The widgets come in one batch of quads: each vertex carries its rectangle, colour,
// corner radius and where its text lies in the atlas.
inline constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;  // canvas units
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_rect;   // min x, min y, max x, max y in canvas units
layout(location = 4) in vec2 a_shape;  // corner radius, textured
uniform vec2 u_canvas;  // canvas size
uniform vec4 u_turn;    // cos and sin of the widget's turn, then its offset
out vec2 v_canvas;
out vec2 v_uv;
out vec4 v_color;
flat out vec4 v_rect;
flat out vec2 v_shape;
void main() {
  v_canvas = a_pos;  // the rounded corners are shaped in the unturned rectangle
  v_uv = a_uv;
  v_color = a_color;
  v_rect = a_rect;
  v_shape = a_shape;
  vec2 drawn = vec2(u_turn.x * a_pos.x - u_turn.y * a_pos.y, u_turn.y * a_pos.x + u_turn.x * a_pos.y) + u_turn.zw;
  gl_Position = vec4(drawn / u_canvas * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Text takes its coverage from the atlas's red channel and skips the rounding; a radius of 0
// leaves a plain, hard-edged rectangle. Otherwise d is the signed distance to the rounded outline,
// negative inside. With half size 50 by 20 and radius 8, the middle of the right side gives q =
// (8, -12) and d = 0, hence half coverage, and the sharp corner gives q = (8, 8) and d = 3.3,
// hence none at one unit per pixel. u_px must be above 0.
inline constexpr const char* kUiFragment = R"(#version 330 core
in vec2 v_canvas;
in vec2 v_uv;
in vec4 v_color;
flat in vec4 v_rect;
flat in vec2 v_shape;
uniform float u_px;  // canvas units per pixel, for soft edges
uniform sampler2D u_text;
out vec4 frag;
void main() {
  float a = v_color.a;
  float radius = v_shape.x;
  if (v_shape.y > 0.5) {
    a *= texture(u_text, v_uv).r;
  } else if (radius > 0.0) {
    vec2 half_size = (v_rect.zw - v_rect.xy) * 0.5;
    vec2 q = abs(v_canvas - (v_rect.xy + half_size)) - half_size + vec2(radius);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    a *= clamp(0.5 - d / u_px, 0.0, 1.0);
  }
  frag = vec4(v_color.rgb, a);
}
)";

}  // namespace engine::frontend::shaders
