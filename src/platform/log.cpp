#include "platform/log.h"

#include <cstdio>

namespace engine {

void Log::write(std::string_view line) {
  lines_.emplace_back(line);
  if (echo_) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  if (listener_) listener_(lines_.back());
}

bool Log::contains(std::string_view fragment) const {
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

namespace {

// Length of the well-formed UTF-8 character at the start of `s`, 0 when it is not one.
std::size_t utf8_length(std::string_view s, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t n = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if (lead >= 0xc2 && lead <= 0xdf) {
    n = 2;
    code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    n = 3;
    code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    n = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not characters.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[n] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
  return n;
}

}  // namespace

std::string printable(std::string_view text, std::size_t max_bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t code = 0;
    std::size_t n = utf8_length(text.substr(i), code);
    if (i + (n ? n : 1) > max_bytes) {
      out += "...";
      return out;
    }
    // C0 and C1 controls and DEL steer terminals; show them, as every stray byte, in hex.
    const bool control = code < 0x20 || (code >= 0x7f && code < 0xa0);
    if (n == 0 || control) {
      for (std::size_t k = 0; k < (n ? n : 1); ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      i += n ? n : 1;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string quoted_path(const std::filesystem::path& path) {
  std::string s = printable(path.string(), 4096);
  s.insert(s.begin(), '\'');  // not "'" + s: g++ 12 warns falsely about that at -O3
  s.push_back('\'');
  return s;
}

}  // namespace engine
