#pragma once
// Preferences store: integers and floats by text key, one SQLite file per profile.
//
// Reads come from memory. Every write goes to disk before the call returns (WAL, full
// sync, one statement per transaction), so a kill or a power cut right after a write
// never loses it. The store never throws into game code and never crashes on a bad
// profile: a damaged file (checked when it opens) is moved aside and a fresh profile
// started; without a usable disk the store keeps working in memory. Each of these is
// logged, and so is every time progress cannot be saved, with the reason.
//
// Types: a key holds either an int or a float. Reading it with the other type
// returns the default (no conversion); the game reads a key with the type it wrote.
//
// Single-threaded, like the rest of the game.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Prefs {
 public:
  enum class Kind : std::uint8_t { Int = 0, Float = 1 };

  struct Entry {
    std::string key;
    Kind kind = Kind::Int;
    int int_value = 0;      // meaningful when kind == Int
    float float_value = 0;  // meaningful when kind == Float
  };

  // Opens (or creates) the profile at `path`; never returns null. Problems go to `log`,
  // which must outlive the store.
  static std::unique_ptr<Prefs> open(const std::filesystem::path& path, Log& log);
  // A store without a file, for tests and as the last resort.
  static std::unique_ptr<Prefs> in_memory();
  // Reads the profile at `path` without writing anything: no file is created, nothing is
  // moved aside or repaired. A missing file reads as an empty profile; a file that cannot
  // be read gives null, and `log` says why. Changes to the result stay in memory.
  static std::unique_ptr<Prefs> open_read_only(const std::filesystem::path& path, Log& log);

  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  int get_int(std::string_view key, int def = 0) const;
  float get_float(std::string_view key, float def = 0.f) const;
  bool has(std::string_view key) const;
  // The stored type of a present key; Int for a missing one (check has() first).
  Kind kind(std::string_view key) const;

  void set_int(std::string_view key, int value);
  void set_float(std::string_view key, float value);
  // Deleting a missing key does nothing.
  void remove(std::string_view key);

  // Every key, sorted by key.
  std::vector<Entry> all() const;

  // True when the store is backed by a file and every write so far reached it.
  bool durable() const { return db_ != nullptr && unsaved_.empty(); }
  // True when a change made since the profile opened is not in its file: progress the
  // player would lose. A store without a file has nothing to lose.
  bool has_unsaved_changes() const { return db_ ? !unsaved_.empty() : unsaved_in_memory_; }
  // The profile file asked for (empty for in_memory()).
  const std::filesystem::path& path() const { return path_; }

 private:
  struct Value {
    Kind kind = Kind::Int;
    std::uint32_t bits = 0;  // the int, or the float's bit pattern (exact round trip)
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  struct KeyEq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
  };
  using Map = std::unordered_map<std::string, Value, KeyHash, KeyEq>;

  Prefs(std::filesystem::path path, Log* log);

  const Value* find(std::string_view key) const;
  void set(std::string_view key, Value value);
  // Writes the in-memory state of `key` (its value, or its absence) to the file.
  bool write_through(std::string_view key);
  void retry_unsaved();
  void note_write_failure(std::string_view key, std::string_view why);

  // Damaged: the file is not a profile and may be moved aside. Failed: anything else
  // (busy, read-only, I/O); the file is left alone.
  enum class OpenResult { Ok, Damaged, Failed };
  OpenResult open_db(std::string& why);
  OpenResult read_profile(std::string& why, bool& has_table);
  OpenResult fail_open(int rc, const char* step, std::string& why);
  OpenResult read_without_writing(std::string& why, bool& has_table);
  OpenResult read_as_it_is(std::string& why, bool& has_table);
  void close_db();

  Map values_;
  std::filesystem::path path_;
  Log* log_ = nullptr;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  std::unordered_set<std::string> unsaved_;  // keys whose last write did not reach the file
  bool write_failure_logged_ = false;
  bool unsaved_in_memory_ = false;  // a change was made while no file could be written
};

}  // namespace engine
