/*
 * Empties a caption and types it back one character at a time. on_awake has to run before
 * startwrtiting, because it finds the widget and moves the words into story. PlayText decodes the
 * UTF-8 story into whole characters and encodes each again as it is appended, so no character is
 * added in part.
 */
#include "tutorial/TextWriting.h"

#include <cstdint>
#include <vector>

#include "platform/object_list.h"

engine::Static<engine::Ref<TextWriting>> TextWriting::instance;

namespace {

constexpr double kSecondsPerCharacter = 0.05;

// The caption's characters, decoded from UTF-8; a malformed byte counts as U+FFFD.
std::vector<char32_t> CodePoints(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow: 0x41 none, 0xC3 one, 0xE2 two, 0xF0 three. A
    // stray continuation byte such as 0x82 gives -1.
    const int extra = lead < 0x80           ? 0
                      : (lead >> 5) == 0x6  ? 1
                      : (lead >> 4) == 0xE  ? 2
                      : (lead >> 3) == 0x1E ? 3
                                            : -1;
    // A sequence cut off by the end of the text is refused here, which keeps the loop below from
    // reading past it.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: for E2 82 AC it is 0x0F, and the value grows from
    // 0x2 to 0x82 to 0x20AC.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Only the lead byte is skipped, so a good character right after it is still read.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

void AppendUtf8(std::string& to, char32_t cp) {
  if (cp < 0x80) {
    to += static_cast<char>(cp);
  } else if (cp < 0x800) {
    to += static_cast<char>(0xC0 | (cp >> 6));
    to += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    to += static_cast<char>(0xE0 | (cp >> 12));
    to += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    to += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    to += static_cast<char>(0xF0 | (cp >> 18));
    to += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    to += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    to += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void TextWriting::on_awake() {
  instance = engine::Ref<TextWriting>(this);
  engine::lists::set_active(WrittenText, true);
  txt = engine::Ref<engine::Text>(object().get<engine::Text>());
  if (engine::Text* widget = txt.get()) {
    story = widget->text;
    widget->text.clear();
  }
}

void TextWriting::startwrtiting() { start_sequence(PlayText()); }

engine::Sequence TextWriting::PlayText() {
  // A copy: the caption may be rewritten while this one still types.
  const std::vector<char32_t> characters = CodePoints(story);
  for (const char32_t cp : characters) {
    // The first half of a pair shows nothing; the character appears with its second half.
    if (cp >= 0x10000) {
      co_await engine::wait(kSecondsPerCharacter);
    }
    // The reference is checked at every character, since the widget may go away during the waits.
    if (engine::Text* widget = txt.get()) AppendUtf8(widget->text, cp);
    co_await engine::wait(kSecondsPerCharacter);
  }
}
