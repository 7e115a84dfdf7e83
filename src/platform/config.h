#pragma once
// Configuration resources (JSON files under assets/) as read-only trees. The game reads
// its settings through these nodes; a missing key reads as an empty node.
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ConfigNode {
 public:
  // None, with the reason in `why`, when the text is not valid JSON or the file
  // cannot be read.
  static std::optional<ConfigNode> parse(std::string_view text, std::string& why);
  static std::optional<ConfigNode> load(const std::filesystem::path& file, std::string& why);
  // The folder of the game's configuration resources: $TANKGAME_ASSETS when set; else
  // share/tankgame beside the executable's bin/ folder (an installed game); else, for a
  // game or test run from its build tree, the source tree's assets/.
  static std::filesystem::path assets_dir();

  bool missing() const { return node_ == nullptr; }
  bool is_object() const;
  bool is_array() const;
  bool is_number() const;
  bool is_string() const;
  bool is_bool() const;
  size_t size() const;  // entries of an array or an object

  bool has(std::string_view key) const;
  ConfigNode operator[](std::string_view key) const;
  ConfigNode at(size_t index) const;
  std::vector<ConfigNode> items() const;  // the entries of an array
  std::vector<std::string> keys() const;  // the keys of an object, in file order of the parser

  // Values, when the node holds one of that kind. Numbers are finite; a whole number
  // fits an int.
  std::optional<double> number() const;
  std::optional<int> whole_number() const;
  std::optional<std::string> text() const;
  std::optional<bool> boolean() const;

 private:
  ConfigNode(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node)
      : root_(std::move(root)), node_(node) {}
  std::shared_ptr<const nlohmann::json> root_;
  const nlohmann::json* node_ = nullptr;
};

}  // namespace engine
