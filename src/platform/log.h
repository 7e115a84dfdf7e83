#pragma once
// Diagnostic log: every line is kept for tests and the runner's dump, and echoed to
// stderr when asked to.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  void write(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view fragment) const;
  void clear() { lines_.clear(); }
  void set_echo(bool echo) { echo_ = echo; }

 private:
  std::vector<std::string> lines_;
  bool echo_ = false;
};

}  // namespace engine
