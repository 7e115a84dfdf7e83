/*
 * Wraps a parsed JSON document in light nodes that share ownership of the whole tree and point at
 * one value in it, or at nothing. Loading a file reads it whole and hands the text to the parser.
 * Lookups that fail give an empty node instead of an error, so chained lookups need no checks
 * until a value is read, which then comes back as none.
 */
#include "platform/config.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

std::optional<ConfigNode> ConfigNode::parse(std::string_view text, std::string& why) {
  // With exceptions switched off, bad text yields a discarded value, which is tested below.
  auto doc = std::make_shared<nlohmann::json>(nlohmann::json::parse(text, nullptr, false));
  if (doc->is_discarded()) {
    why = "not valid JSON";
    return std::nullopt;
  }
  // Taken before the move: in a single call the pointer might be read after doc was emptied.
  const nlohmann::json* top = doc.get();
  return ConfigNode(std::move(doc), top);
}

std::optional<ConfigNode> ConfigNode::load(const std::filesystem::path& file, std::string& why) {
  std::error_code ec;
  // Turns away folders too, which an ifstream may open on Linux without complaint.
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "cannot be read";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), why);
}

std::filesystem::path ConfigNode::assets_dir() {
  namespace fs = std::filesystem;
  // A variable set to an empty string counts as unset.
  if (const char* setting = std::getenv("TANKGAME_ASSETS"); setting && *setting) return setting;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return TANK_SOURCE_ASSETS_DIR;
  // Installed: beside the executable's folder (bin/ -> share/tankgame/).
  const fs::path installed = (exe.parent_path() / TANK_ASSETS_FROM_BIN).lexically_normal();
  if (fs::is_directory(installed, ec)) return installed;
  // Run from the build tree (the game, its tests): the source tree's own folder.
  const fs::path build = fs::weakly_canonical(TANK_BUILD_DIR, ec);
  // Compares path components, not characters, so a sibling such as build2 does not pass for build.
  const auto [in_build, rest] = std::mismatch(build.begin(), build.end(), exe.begin(), exe.end());
  if (!ec && in_build == build.end()) return TANK_SOURCE_ASSETS_DIR;
  // Anywhere else the installed place is the one to name when a resource is missing.
  return installed;
}

bool ConfigNode::is_object() const { return node_ && node_->is_object(); }
bool ConfigNode::is_array() const { return node_ && node_->is_array(); }
bool ConfigNode::is_number() const { return number().has_value(); }
bool ConfigNode::is_string() const { return node_ && node_->is_string(); }
bool ConfigNode::is_bool() const { return node_ && node_->is_boolean(); }
size_t ConfigNode::size() const {
  // The library gives a lone number or string a size of 1; here it is 0.
  return node_ && (node_->is_array() || node_->is_object()) ? node_->size() : 0;
}

bool ConfigNode::has(std::string_view key) const { return is_object() && node_->contains(key); }

ConfigNode ConfigNode::operator[](std::string_view key) const {
  if (!is_object()) return ConfigNode(root_, nullptr);
  auto it = node_->find(key);
  // The child shares root_, so it stays valid after its parent node is gone.
  return ConfigNode(root_, it == node_->end() ? nullptr : &*it);
}

ConfigNode ConfigNode::at(size_t index) const {
  if (!is_array() || index >= node_->size()) return ConfigNode(root_, nullptr);
  return ConfigNode(root_, &(*node_)[index]);
}

std::vector<ConfigNode> ConfigNode::items() const {
  std::vector<ConfigNode> out;
  if (!is_array()) return out;
  for (const auto& e : *node_) out.push_back(ConfigNode(root_, &e));
  return out;
}

std::vector<std::string> ConfigNode::keys() const {
  std::vector<std::string> out;
  if (!is_object()) return out;
  // nlohmann::json stores an object sorted by key, so the names come out in that order.
  for (auto it = node_->begin(); it != node_->end(); ++it) out.push_back(it.key());
  return out;
}

std::optional<double> ConfigNode::number() const {
  if (!node_ || !node_->is_number()) return std::nullopt;
  const double v = node_->get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> ConfigNode::whole_number() const {
  const auto v = number();
  // 3.0 gives 3, while 3.5 gives none. The range is checked first because casting an out-of-range
  // double to int is undefined.
  if (!v || *v != std::floor(*v) || *v < std::numeric_limits<int>::min() ||
      *v > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<std::string> ConfigNode::text() const {
  if (!is_string()) return std::nullopt;
  return node_->get<std::string>();
}

std::optional<bool> ConfigNode::boolean() const {
  if (!is_bool()) return std::nullopt;
  return node_->get<bool>();
}

}  // namespace engine
