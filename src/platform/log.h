#pragma once
// Diagnostic log: every line is kept for tests and the runner's dump, and echoed to
// stderr when asked to.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  // Called with every line as it is written; the front end and the runner use it to tell
  // the player at once (a profile that cannot save, say).
  using Listener = std::function<void(const std::string& line)>;

  void write(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view fragment) const;
  void clear() { lines_.clear(); }
  void set_echo(bool echo) { echo_ = echo; }
  // One listener; an empty one removes it. It must not write to this log.
  void set_listener(Listener listener) { listener_ = std::move(listener); }

 private:
  std::vector<std::string> lines_;
  bool echo_ = false;
  Listener listener_;
};

// Text from outside (a key, a value, a file name) as it may stand in a message: control
// characters and bytes that are not UTF-8 become \xNN, so nothing reaches a terminal as a
// command, and text longer than `max_bytes` is cut (at a character) and ends in "...".
std::string printable(std::string_view text, std::size_t max_bytes = 80);
// A file's path as it stands in a message: printable, in single quotes, long enough for
// any real path.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace engine
