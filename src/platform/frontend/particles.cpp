#include "platform/frontend/particles.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/render.h"

namespace engine::frontend {

namespace {

// Small stable noise: the same particle looks the same every frame.
float hash01(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return static_cast<float>(x & 0xffffff) / static_cast<float>(0x1000000);
}

struct StyleLook {
  float rate;   // particles per second while emitting
  float life;   // seconds
  float burst;  // share of the duration that emits, for effects that do not loop
  float speed;  // outward speed, m/s
  float rise;   // upward drift, m/s
  float size0, size1;
  Color hot, cold;  // colour when born and when it dies
};

StyleLook look_of(EffectStyle s) {
  switch (s) {
    case EffectStyle::kFire:
      return {30, 1.4f, 1, 0.6f, 2.5f, 0.8f, 2.4f, {1.f, 0.55f, 0.15f, 0.9f}, {0.25f, 0.24f, 0.23f, 0.f}};
    case EffectStyle::kExplosion:
      return {220, 1.6f, 0.12f, 6.f, 1.5f, 1.4f, 4.5f, {1.f, 0.72f, 0.28f, 0.9f}, {0.32f, 0.31f, 0.30f, 0.f}};
    case EffectStyle::kMuzzle:
      return {120, 0.15f, 0.5f, 8.f, 0.f, 0.6f, 1.2f, {1.f, 0.9f, 0.6f, 1.f}, {1.f, 0.6f, 0.2f, 0.f}};
    case EffectStyle::kSmoke:
      break;
  }
  return {12, 3.f, 1, 0.4f, 1.2f, 1.f, 3.5f, {0.55f, 0.55f, 0.55f, 0.55f}, {0.7f, 0.7f, 0.7f, 0.f}};
}

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

EffectStyle style_for(const std::string& name) {
  std::string n = name;
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n.find("explo") != std::string::npos || n.find("blast") != std::string::npos)
    return EffectStyle::kExplosion;
  if (n.find("muzzle") != std::string::npos || n.find("flash") != std::string::npos)
    return EffectStyle::kMuzzle;
  if (n.find("fire") != std::string::npos || n.find("flame") != std::string::npos) return EffectStyle::kFire;
  return EffectStyle::kSmoke;
}

void emit_particles(const ParticleSystem& effect, EffectStyle style, Vec3 origin, uint32_t seed,
                    std::vector<Particle>& out) {
  if (!effect.is_playing()) return;
  const StyleLook s = look_of(style);
  const float t = static_cast<float>(effect.time());
  const float duration = static_cast<float>(std::max(0.05, effect.duration));
  // Births: every 1/rate seconds from the start (looping effects) or within the burst.
  const float emit_until = effect.loop ? t : std::min(t, duration * s.burst);
  const float first = std::max(0.f, t - s.life);
  const float step = 1.f / s.rate;
  const int lo = static_cast<int>(std::ceil(first / step));
  const int hi = static_cast<int>(std::floor(emit_until / step));
  for (int i = std::max(lo, 0); i <= hi && i - lo < 400; ++i) {
    const float born = static_cast<float>(i) * step;
    const float age = t - born;
    if (age < 0 || age > s.life) continue;
    const uint32_t key = seed * 9781u + static_cast<uint32_t>(i) * 6271u;
    const float a = hash01(key) * 2 * kPi;
    const float up = hash01(key + 1);
    const float v = s.speed * (0.4f + 0.6f * hash01(key + 2));
    const Vec3 dir = Vec3{std::cos(a) * (1 - up * 0.5f), up, std::sin(a) * (1 - up * 0.5f)}.normalized();
    const float k = age / s.life;
    // Outward motion slows down as the cloud spreads; the cloud keeps rising.
    const float travel = v * s.life * (1 - std::exp(-3 * k)) / 3;
    Particle p;
    p.position = origin + dir * travel + Vec3{0, s.rise * age, 0};
    // Each puff its own size; a fireball cools to smoke within its first third.
    p.size = (s.size0 + (s.size1 - s.size0) * std::sqrt(k)) * (0.6f + 0.8f * hash01(key + 3));
    const float cool = std::min(1.f, k / 0.35f);
    p.color = mix(s.hot, s.cold, cool * cool * (3 - 2 * cool));
    p.color.a = s.hot.a * std::pow(1 - k, 1.5f) * (0.5f + 0.5f * hash01(key + 4));
    if (k < 0.08f) p.color.a *= k / 0.08f;  // fade in
    out.push_back(p);
  }
}

float flash_of(const ParticleSystem& effect, EffectStyle style) {
  if (!effect.is_playing() || style == EffectStyle::kSmoke) return 0;
  const float t = static_cast<float>(effect.time());
  const float length = style == EffectStyle::kExplosion ? 0.35f : 0.08f;
  return t < length ? 1 - t / length : 0;
}

}  // namespace engine::frontend
