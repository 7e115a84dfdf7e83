#include "platform/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"  // 0 int, 1 float
    " ival INTEGER NOT NULL,"  // the int, or the float's bits: exact whatever the value
    " fval REAL"               // the float again, for people reading the file by hand
    ") WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, ival, fval) VALUES(?1, ?2, ?3, ?4)"
    " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival,"
    " fval = excluded.fval";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr int kBusyTimeoutMs = 2000;
constexpr char kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                   'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// Damage means the file is not a profile we can use; anything else (busy, I/O,
// out of memory) may pass, so the file must not be touched.
bool is_damage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Makes a rename or a new file in `dir` survive a power cut.
void sync_dir(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// True when another process has the WAL index open: every SQLite connection holds a
// read lock on its "dead man switch" byte while it uses the file.
bool shm_in_use(const fs::path& shm) {
  constexpr off_t kDeadManSwitch = 128;  // after the eight lock bytes at 120
  const int fd = ::open(shm.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kDeadManSwitch;
  lock.l_len = 1;
  const bool in_use = ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
  ::close(fd);
  return in_use;
}

// A profile that was once read-only (a read-only file, a restored backup) leaves its
// "-shm" beside it with the same read-only mode. SQLite then opens that index read-only
// and every write fails, long after the profile itself is writable again. The index holds
// nothing of its own (SQLite rebuilds it from the WAL), so give it the profile's mode, or
// remove it when it is not ours to change and nobody uses it. Returns what was done, for
// the log, or nothing when the index was fine.
std::optional<std::string> repair_stale_shm(const fs::path& file) {
  const fs::path shm = file.string() + "-shm";
  struct stat shm_st {};
  struct stat file_st {};
  if (::lstat(shm.c_str(), &shm_st) != 0 || !S_ISREG(shm_st.st_mode)) return std::nullopt;
  if (::faccessat(AT_FDCWD, shm.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES) return std::nullopt;
  // A profile that is itself read-only is reported as such when it opens.
  if (::stat(file.c_str(), &file_st) != 0 || ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
    return std::nullopt;
  const std::string name = shm.filename().string();
  if (::chmod(shm.c_str(), file_st.st_mode & 0666) == 0)
    return "its index " + name + " was left read-only (by a read-only copy of the profile); made it writable";
  const int chmod_err = errno;
  if (!shm_in_use(shm) && ::unlink(shm.c_str()) == 0)
    return "its index " + name + " was left read-only and is not ours to change; removed it (it is rebuilt)";
  return "its index " + name + " is read-only and cannot be made writable (" + std::strerror(chmod_err) + ")";
}

// Renames without ever replacing an existing file.
bool rename_no_replace(const fs::path& from, const fs::path& to, int& err) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  err = errno;
  if (err != EINVAL && err != ENOSYS) return false;
  // File system without RENAME_NOREPLACE: a hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  err = errno;
  return false;
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Moves `file` and its -wal/-shm companions to "<file>.corrupt-<time>[-N]"; returns the
// new name. The companions must go too: a stale WAL would be replayed into the fresh file.
std::optional<fs::path> move_aside(const fs::path& file, std::string& why) {
  const std::string base = file.string() + ".corrupt-" + timestamp();
  const auto taken = [](const std::string& name) {
    std::error_code ec;
    return fs::symlink_status(name, ec).type() != fs::file_type::not_found ||
           fs::symlink_status(name + "-wal", ec).type() != fs::file_type::not_found ||
           fs::symlink_status(name + "-shm", ec).type() != fs::file_type::not_found;
  };
  for (int n = 0; n < 10000; ++n) {
    const std::string target = n == 0 ? base : base + "-" + std::to_string(n);
    if (taken(target)) continue;
    int err = 0;
    if (!rename_no_replace(file, target, err)) {
      if (err == EEXIST) continue;
      why = std::strerror(err);
      return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
      const fs::path from = file.string() + suffix;
      std::error_code ec;
      if (fs::symlink_status(from, ec).type() == fs::file_type::not_found) continue;
      if (!rename_no_replace(from, target + suffix, err)) {
        why = std::string("cannot move ") + from.filename().string() + ": " + std::strerror(err);
        return std::nullopt;
      }
    }
    sync_dir(file.parent_path());
    return fs::path(target);
  }
  why = "no free name to move it to";
  return std::nullopt;
}

}  // namespace

Prefs::Prefs(fs::path path, Log* log) : path_(std::move(path)), log_(log) {}

Prefs::~Prefs() { close_db(); }

std::unique_ptr<Prefs> Prefs::in_memory() { return std::unique_ptr<Prefs>(new Prefs(fs::path(), nullptr)); }

std::unique_ptr<Prefs> Prefs::open(const fs::path& path, Log& log) {
  std::unique_ptr<Prefs> prefs(new Prefs(path, &log));
  const auto memory_only = [&](const std::string& what) {
    log.write("prefs: " + what + "; changes are kept in memory only and will not be saved");
    return std::move(prefs);
  };
  if (path.empty()) return memory_only("no profile path given");

  // SQLite reads ":memory:" and "file:" names specially; an absolute path is always a file.
  std::error_code ec;
  const fs::path file = fs::absolute(path, ec);
  if (ec) return memory_only("cannot resolve profile path " + quoted_path(path) + " (" + ec.message() + ")");
  const fs::path dir = file.parent_path();
  if (!fs::is_directory(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return memory_only("cannot create folder " + quoted_path(dir) + " (" + ec.message() + ")");
    sync_dir(dir.parent_path());
  }
  const fs::file_status st = fs::status(file, ec);
  const bool existed = fs::exists(st);
  if (existed && !fs::is_regular_file(st))
    return memory_only("profile " + quoted_path(file) + " is not a file");

  std::string why;
  OpenResult result = OpenResult::Ok;
  if (existed) {
    // A file we may not read is as lost as a damaged one; SQLite would only say "cannot open".
    // Anything that is not SQLite stays away from it: SQLite would delete the -wal beside it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      result = OpenResult::Damaged;
      why = std::string("cannot be read: ") + std::strerror(errno);
    } else {
      char header[sizeof kSqliteMagic] = {};
      const ssize_t n = ::pread(fd, header, sizeof header, 0);
      if (n < 0) {
        result = OpenResult::Failed;
        why = std::string("cannot be read: ") + std::strerror(errno);
      } else if (n > 0 && (n != static_cast<ssize_t>(sizeof header) ||
                           std::memcmp(header, kSqliteMagic, sizeof header) != 0)) {
        result = OpenResult::Damaged;
        why = "not an SQLite database";
      } else if (n == 0 && fs::file_size(file.string() + "-wal", ec) > 0 && !ec) {
        // SQLite would drop a WAL that sits beside an empty file; SQLite never leaves one there.
        result = OpenResult::Damaged;
        why = "an empty file with a WAL beside it";
      } else if (n == 0) {
        // A profile truncated to nothing has lost every value: say so, as for other damage.
        result = OpenResult::Damaged;
        why = "an empty file";
      }
      ec.clear();
      ::close(fd);
      // Opened for writing, SQLite would still read it, and leave a read-only index
      // beside it that outlives the read-only file.
      if (result == OpenResult::Ok && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 &&
          (errno == EACCES || errno == EROFS || errno == EPERM)) {
        result = OpenResult::Failed;
        why = "the file is read-only";
      }
    }
  }
  prefs->path_ = file;
  if (result == OpenResult::Ok)
    if (const auto repaired = repair_stale_shm(file))
      log.write("prefs: profile " + quoted_path(file) + ": " + *repaired);
  if (result == OpenResult::Ok) result = prefs->open_db(why);
  if (result == OpenResult::Damaged) {
    prefs->close_db();
    prefs->values_.clear();
    std::string move_why;
    const auto moved = move_aside(file, move_why);
    if (!moved)
      return memory_only("profile " + quoted_path(file) + " is unreadable (" + why +
                         ") and could not be moved aside (" + move_why + ")");
    log.write("prefs: profile " + quoted_path(file) + " is unreadable (" + why + "); moved aside to " +
              quoted_path(*moved) + " and started a fresh profile");
    result = prefs->open_db(why);
    if (result == OpenResult::Ok) sync_dir(dir);
  } else if (result == OpenResult::Ok && !existed) {
    sync_dir(dir);
  }
  if (result != OpenResult::Ok) {
    prefs->close_db();
    // Values already read through SQLite are the freshest; otherwise try the file as it is.
    std::string read_why;
    bool has_table = false;
    const bool read =
        !prefs->values_.empty() ||
        (fs::exists(file, ec) && prefs->read_as_it_is(read_why, has_table) == OpenResult::Ok && has_table);
    return memory_only("cannot use profile " + quoted_path(file) + " (" + why + ")" +
                       (read ? "; its saved values were read" : ""));
  }
  return prefs;
}

std::unique_ptr<Prefs> Prefs::open_read_only(const fs::path& path, Log& log) {
  std::error_code ec;
  const fs::path file = fs::absolute(path, ec);
  std::unique_ptr<Prefs> prefs(new Prefs(ec ? path : file, &log));
  const auto unreadable = [&](const std::string& why) {
    log.write("prefs: profile " + quoted_path(prefs->path_) + " cannot be read (" + why + ")");
    return nullptr;
  };
  if (ec) return unreadable(ec.message());
  const fs::file_status st = fs::status(file, ec);
  if (!fs::exists(st)) return prefs;  // nothing saved yet: an empty profile, and no file made
  if (!fs::is_regular_file(st)) return unreadable("not a file");
  const auto size = fs::file_size(file, ec);
  if (ec) return unreadable(ec.message());
  if (size == 0) return unreadable("an empty file");

  std::string why;
  bool has_table = false;
  const OpenResult result = prefs->read_as_it_is(why, has_table);
  if (result == OpenResult::Ok) return prefs;
  return unreadable(why);
}

Prefs::OpenResult Prefs::fail_open(int rc, const char* step, std::string& why) {
  why = std::string(step) + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
  close_db();
  return is_damage(rc) ? OpenResult::Damaged : OpenResult::Failed;
}

Prefs::OpenResult Prefs::open_db(std::string& why) {
  values_.clear();
  int rc = sqlite3_open_v2(path_.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return fail_open(rc, "open", why);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Until the file proves to be a profile, closing must not checkpoint: that would rewrite
  // the file and delete its WAL, and both are to be moved aside as they are.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  bool has_table = false;
  if (const OpenResult r = read_profile(why, has_table); r != OpenResult::Ok) return r;
  if (sqlite3_db_readonly(db_, "main") == 1) {
    why = "the file is read-only";
    close_db();
    return OpenResult::Failed;
  }

  // WAL with a full sync on every commit: each write is on the medium when it returns.
  {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    std::string mode;
    if (rc == SQLITE_ROW) mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return fail_open(rc, "switching to WAL", why);
    // Some file systems cannot share memory for WAL; the rollback journal with a full
    // sync is just as durable, only slower.
    if (mode != "wal" && log_)
      log_->write("prefs: profile " + quoted_path(path_) + " runs in journal mode '" + mode +
                  "' instead of WAL");
  }
  rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail_open(rc, "setting full sync", why);
  if (!has_table) {
    rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail_open(rc, "creating the preferences table", why);
  }
  rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v3(db_, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &delete_, nullptr);
  if (rc != SQLITE_OK) {
    // A table of ours that the statements do not fit (no unique key, missing column).
    const bool layout = has_table && (rc & 0xff) == SQLITE_ERROR;
    const OpenResult r = fail_open(rc, "wrong preferences table", why);
    return layout ? OpenResult::Damaged : r;
  }
  // A profile that opens but cannot take a write (a read-only index beside it, say) would
  // fail at the first save, long after the player was told nothing: try one now.
  rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if ((rc & 0xff) == SQLITE_READONLY) {
      why = std::string("the file cannot be written: ") + sqlite3_errmsg(db_);
      close_db();
      return OpenResult::Failed;
    }
    if (is_damage(rc)) return fail_open(rc, "trying a write", why);
    // Busy or a passing I/O error: keep the file, each write tries again and says so.
    if (log_)
      log_->write("prefs: profile " + quoted_path(path_) + " may not save (" + sqlite3_errmsg(db_) +
                  "); each change is tried again");
  }
  // Ours: a clean close folds the WAL back into the file again.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return OpenResult::Ok;
}

// Reads the schema and every entry into memory without changing the file: a foreign
// database must stay as it was.
Prefs::OpenResult Prefs::read_profile(std::string& why, bool& has_table) {
  has_table = false;
  int objects = 0;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT name, type FROM sqlite_master", -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail_open(rc, "reading the schema", why);
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ++objects;
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (name && type && std::strcmp(name, "prefs") == 0 && std::strcmp(type, "table") == 0) has_table = true;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return fail_open(rc, "reading the schema", why);
  if (objects > 0 && !has_table) {
    why = "a database without a preferences table";
    close_db();
    return OpenResult::Damaged;
  }
  if (!has_table) return OpenResult::Ok;

  // Some damage (a broken free-page list) shows only when a write needs a new page, and
  // would then fail every save; SQLite's quick check finds it now, cheaply for a file this size.
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail_open(rc, "checking the file", why);
  rc = sqlite3_step(st);
  std::string verdict;
  if (rc == SQLITE_ROW && sqlite3_column_text(st, 0))
    verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return fail_open(rc, "checking the file", why);
  if (verdict != "ok") {
    // "*** in database main ***\nPage 5: ..." reads better on one line.
    if (const auto nl = verdict.find("***\n"); verdict.starts_with("***") && nl != std::string::npos)
      verdict.erase(0, nl + 4);
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    why = "damaged: " + printable(verdict, 200);
    close_db();
    return OpenResult::Damaged;
  }

  rc = sqlite3_prepare_v2(db_, "SELECT key, kind, ival FROM prefs", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    const bool layout = (rc & 0xff) == SQLITE_ERROR;  // e.g. "no such column"
    const OpenResult r = fail_open(rc, "wrong preferences table", why);
    return layout ? OpenResult::Damaged : r;
  }
  int skipped = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const bool ok = sqlite3_column_type(st, 0) == SQLITE_TEXT &&
                    sqlite3_column_type(st, 1) == SQLITE_INTEGER &&
                    sqlite3_column_type(st, 2) == SQLITE_INTEGER;
    const sqlite3_int64 kind = sqlite3_column_int64(st, 1);
    const sqlite3_int64 ival = sqlite3_column_int64(st, 2);
    if (!ok || (kind != 0 && kind != 1) || ival < std::numeric_limits<std::int32_t>::min() ||
        ival > std::numeric_limits<std::int32_t>::max()) {
      ++skipped;
      continue;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string key(text, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    values_[key] =
        Value{static_cast<Kind>(kind), static_cast<std::uint32_t>(static_cast<std::int32_t>(ival))};
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    values_.clear();
    return fail_open(rc, "reading the preferences", why);
  }
  if (skipped > 0 && log_)
    log_->write("prefs: skipped " + std::to_string(skipped) + " damaged entries in profile " +
                quoted_path(path_));
  return OpenResult::Ok;
}

Prefs::OpenResult Prefs::read_as_it_is(std::string& why, bool& has_table) {
  std::error_code ec;
  const auto wal_size = fs::file_size(path_.string() + "-wal", ec);
  // Everything is in the file itself: read it as it stands, creating no -wal or -shm
  // beside it (one made beside a read-only file would stay read-only, and stop saves).
  if (ec || wal_size == 0) return read_without_writing(why, has_table);
  // A running or killed game's latest changes are in its WAL: SQLite reads them through
  // the index beside it, without moving, checkpointing or repairing anything.
  const int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return fail_open(rc, "open", why);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  const OpenResult result = read_profile(why, has_table);
  close_db();
  return result;
}

// When the profile cannot be opened for writing (a read-only folder, say), the player's
// progress is still worth showing: read the main file as it is (a WAL beside it is not
// replayed, so the very latest writes may be missing).
Prefs::OpenResult Prefs::read_without_writing(std::string& why, bool& has_table) {
  std::string uri = "file:";
  for (const unsigned char c : path_.string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  uri += "?immutable=1";
  const int rc = sqlite3_open_v2(uri.c_str(), &db_,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  OpenResult result = rc == SQLITE_OK ? read_profile(why, has_table) : fail_open(rc, "open", why);
  close_db();
  return result;
}

void Prefs::close_db() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
  upsert_ = delete_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

const Prefs::Value* Prefs::find(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int Prefs::get_int(std::string_view key, int def) const {
  const Value* v = find(key);
  return v && v->kind == Kind::Int ? static_cast<int>(v->bits) : def;
}

float Prefs::get_float(std::string_view key, float def) const {
  const Value* v = find(key);
  return v && v->kind == Kind::Float ? std::bit_cast<float>(v->bits) : def;
}

bool Prefs::has(std::string_view key) const { return find(key) != nullptr; }

Prefs::Kind Prefs::kind(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->kind : Kind::Int;
}

void Prefs::set_int(std::string_view key, int value) {
  set(key, Value{Kind::Int, static_cast<std::uint32_t>(value)});
}

void Prefs::set_float(std::string_view key, float value) {
  set(key, Value{Kind::Float, std::bit_cast<std::uint32_t>(value)});
}

void Prefs::set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), value).first;
  } else {
    // The same value again needs no disk, unless its last write never got there.
    if (it->second.kind == value.kind && it->second.bits == value.bits && !unsaved_.contains(it->first))
      return;
    it->second = value;
  }
  if (!db_) {
    unsaved_in_memory_ = !path_.empty();
    return;
  }
  retry_unsaved();
  if (write_through(key)) {
    if (!unsaved_.empty()) unsaved_.erase(it->first);
  } else {
    unsaved_.insert(it->first);
  }
}

void Prefs::remove(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  auto node = values_.extract(it);
  std::string owned = std::move(node.key());
  if (!db_) {
    unsaved_in_memory_ = !path_.empty();
    return;
  }
  retry_unsaved();
  if (write_through(owned)) {
    if (!unsaved_.empty()) unsaved_.erase(owned);
  } else {
    unsaved_.insert(std::move(owned));
  }
}

bool Prefs::write_through(std::string_view key) {
  const Value* v = find(key);
  sqlite3_stmt* st = v ? upsert_ : delete_;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (v) {
    sqlite3_bind_int(st, 2, static_cast<int>(v->kind));
    sqlite3_bind_int(st, 3, static_cast<int>(v->bits));
    if (v->kind == Kind::Float)
      sqlite3_bind_double(st, 4, static_cast<double>(std::bit_cast<float>(v->bits)));
    else sqlite3_bind_null(st, 4);
  }
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE) note_write_failure(key, sqlite3_errmsg(db_));
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

void Prefs::retry_unsaved() {
  if (unsaved_.empty()) return;
  for (auto it = unsaved_.begin(); it != unsaved_.end();) {
    if (!write_through(*it)) return;  // still failing: try again with the next write
    it = unsaved_.erase(it);
  }
  if (log_)
    log_->write("prefs: saving to profile " + quoted_path(path_) + " works again; all changes are saved");
  write_failure_logged_ = false;
}

void Prefs::note_write_failure(std::string_view key, std::string_view why) {
  if (write_failure_logged_ || !log_) return;
  write_failure_logged_ = true;
  log_->write("prefs: progress is NOT saved: cannot save '" + printable(key) + "' to profile " +
              quoted_path(path_) + " (" + std::string(why) +
              "); keeping changes in memory and retrying with the next write");
}

std::vector<Prefs::Entry> Prefs::all() const {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, v] : values_) {
    Entry e{key, v.kind, 0, 0.f};
    if (v.kind == Kind::Int) e.int_value = static_cast<int>(v.bits);
    else e.float_value = std::bit_cast<float>(v.bits);
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

}  // namespace engine
