/*
 * Exercises the Prefs store and the prefs command line tool against real files in throwaway
 * folders. The common pattern is to open a store, change it, let it go out of scope so that it
 * closes, then reopen the same path and compare values, log lines and the files left beside it.
 * Damage is made by writing bytes at the profile path while no store has it open. Steps that would
 * disturb the test process itself, such as dying, dropping root or limiting file size, run in a
 * forked child that reports through its exit code. No two tests share a profile.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/prefs_tool.h"

namespace {
namespace fs = std::filesystem;
using engine::Log;
using engine::Prefs;

// A fresh directory per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    // The counter separates directories within one process and the pid separates processes running
    // at once. The random number covers a pid that is used again while an old directory is still
    // there.
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("prefs_test-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter++) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing out of a destructor. A directory that
    // cannot be removed is left behind without failing the test.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so comparing with non-empty expected
// bytes also proves that the file exists.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream is a temporary that closes at the end of the statement,
// so the bytes can be read back as soon as this returns.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Files beside the profile whose name starts with "<profile name>.corrupt-".
std::vector<fs::path> moved_aside(const fs::path& profile) {
  std::vector<fs::path> out;
  const std::string prefix = profile.filename().string() + ".corrupt-";
  for (const auto& e : fs::directory_iterator(profile.parent_path())) {
    const std::string name = e.path().filename().string();
    // A WAL or index moved along with its profile carries the same prefix. Skipping both makes the
    // size of the result the number of profiles moved aside.
    if (name.starts_with(prefix) && !name.ends_with("-wal") && !name.ends_with("-shm"))
      out.push_back(e.path());
  }
  // Directory iteration has no defined order, and callers index into the result.
  std::sort(out.begin(), out.end());
  return out;
}

// The same seed gives the same bytes on each run, so a failure can be repeated. The text s comes
// first and random bytes fill up to n: 5000 with a 16-byte header gives 4984 random bytes. A
// longer s is not cut.
std::string garbage(std::size_t n, unsigned seed, std::string s = "definitely not a profile\n") {
  std::mt19937 rng(seed);
  while (s.size() < n) s.push_back(static_cast<char>(rng() & 0xff));
  return s;
}

// Comparing floats by value would hide or invent differences: -0.0f == 0.0f is true, and a NaN
// never equals itself.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Values whose exact bits must survive the file: sign of zero, subnormals, extremes.
const std::vector<std::pair<std::string, int>> kInts = {{"coins", 1200},
                                                        {"neg", -7},
                                                        {"min", std::numeric_limits<int>::min()},
                                                        {"max", std::numeric_limits<int>::max()},
                                                        {"zero", 0},
                                                        {"", 5},
                                                        {"with space and ünïcode", 9}};
// No key here may also appear in kInts: write_all puts both tables in one store, where the later
// write of a key would replace the earlier one and its type. The NaN has extra payload bits set,
// so one rebuilt from the text "nan" would not match, and 1/3 shows up any rounding to a short
// decimal.
const std::vector<std::pair<std::string, float>> kFloats = {
    {"sound", 0.1f},
    {"check", 0.5f},
    {"negzero", -0.0f},
    {"tiny", std::numeric_limits<float>::denorm_min()},
    {"huge", std::numeric_limits<float>::max()},
    {"inf", std::numeric_limits<float>::infinity()},
    {"nan", std::bit_cast<float>(0x7fc00123u)},
    {"third", 1.0f / 3.0f}};

void write_all(Prefs& p) {
  for (const auto& [k, v] : kInts) p.set_int(k, v);
  for (const auto& [k, v] : kFloats) p.set_float(k, v);
}

// The defaults passed in (42, 2.5f and 9.f) are values that neither table holds, so a default
// can't be mistaken for a stored value. Reading with the wrong type must give the default and not
// a converted number.
void expect_all(const Prefs& p) {
  for (const auto& [k, v] : kInts) {
    EXPECT_EQ(p.get_int(k, 42), v) << k;
    EXPECT_EQ(p.get_float(k, 2.5f), 2.5f) << k << ": an int read as float gives the default";
  }
  for (const auto& [k, v] : kFloats) {
    EXPECT_EQ(bits(p.get_float(k, 9.f)), bits(v)) << k;
    EXPECT_EQ(p.get_int(k, 42), 42) << k << ": a float read as int gives the default";
  }
}

TEST(Prefs, MissingKeysReadTheDefault) {
  const auto p = Prefs::in_memory();
  EXPECT_EQ(p->get_int("coins"), 0);
  EXPECT_EQ(p->get_int("is_T3Unlock", 1), 1);
  EXPECT_EQ(p->get_float("sound"), 0.f);
  EXPECT_EQ(p->get_float("check", 0.5f), 0.5f);
  // Asking for a key with a default must not create it, so the store is still empty after the
  // reads above.
  EXPECT_FALSE(p->has("coins"));
  EXPECT_TRUE(p->all().empty());
  EXPECT_FALSE(p->durable());
}

TEST(Prefs, ValuesRoundTripExactlyInMemoryAndThroughTheFile) {
  // The in-memory store goes first: if it fails too, the fault is not in how the file is written
  // or read.
  const auto mem = Prefs::in_memory();
  write_all(*mem);
  expect_all(*mem);

  TempDir dir;
  // Neither "nested" nor "folders" exists yet.
  const fs::path file = dir.path() / "nested" / "folders" / "profile.db";
  Log log;
  {
    const auto p = Prefs::open(file, log);
    EXPECT_TRUE(p->durable());
    write_all(*p);
    // Read once from the store that wrote the values, then again below from a new store after this
    // one has closed, which can only get them from the file.
    expect_all(*p);
  }
  EXPECT_TRUE(fs::exists(file)) << "missing parent folders are created";
  const auto p = Prefs::open(file, log);
  expect_all(*p);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();

  const auto entries = p->all();
  // 7 ints and 8 floats make 15 entries. This also shows that the empty key is listed like the
  // others.
  ASSERT_EQ(entries.size(), kInts.size() + kFloats.size());
  // The order of all() is by key, not by time of writing; the tables above are not in key order.
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.key < b.key; }));
  for (const auto& e : entries) {
    if (e.key == "coins") {
      EXPECT_EQ(e.kind, Prefs::Kind::Int);
      EXPECT_EQ(e.int_value, 1200);
    }
    if (e.key == "check") {
      EXPECT_EQ(e.kind, Prefs::Kind::Float);
      EXPECT_EQ(e.float_value, 0.5f);
    }
  }
}

TEST(Prefs, OverwriteAndDeleteAreKeptAcrossReopen) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.db";
  Log log;
  {
    const auto p = Prefs::open(file, log);
    p->set_int("coins", 100);
    p->set_int("coins", 250);
    p->set_int("tank1", 1);
    p->set_int("tank2", 2);
    p->remove("tank1");
    p->remove("tank7");  // never written: nothing happens
    p->set_int("sound", 1);
    p->set_float("sound", 0.75f);  // a key may change its type
    p->set_int("Airstrikes", 3);
    p->remove("Airstrikes");
    p->set_int("Airstrikes", 1);  // written again after a delete
    EXPECT_EQ(p->get_int("coins"), 250);
    EXPECT_FALSE(p->has("tank1"));
    EXPECT_TRUE(p->durable());
  }
  const auto p = Prefs::open(file, log);
  // These reads come from the file alone, since the store that made the changes closed with the
  // block above.
  EXPECT_EQ(p->get_int("coins"), 250);
  EXPECT_FALSE(p->has("tank1"));
  EXPECT_EQ(p->get_int("tank1"), 0);
  EXPECT_EQ(p->get_int("tank2"), 2);
  EXPECT_FALSE(p->has("tank7"));
  // The float replaced the int under the same key, so an int read of "sound" gives the default,
  // here -1, and no leftover 1.
  EXPECT_EQ(p->kind("sound"), Prefs::Kind::Float);
  EXPECT_EQ(p->get_float("sound"), 0.75f);
  EXPECT_EQ(p->get_int("sound", -1), -1);
  EXPECT_EQ(p->get_int("Airstrikes"), 1);
  // The four left are coins, tank2, sound and Airstrikes. A fifth would mean that a removed key
  // came back or that a changed type left two entries.
  EXPECT_EQ(p->all().size(), 4u);
}

// A game killed right after a write returned must still find the value on the next start.
TEST(Prefs, WriteSurvivesAProcessKilledWithoutClosingTheStore) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.db";
  {
    // The parent's store has to close before the fork, because an SQLite connection must not be
    // carried into a child process.
    Log log;
    const auto p = Prefs::open(file, log);
    p->set_int("coins", 1);
    p->set_int("tank3", 3);
  }
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  // The child leaves through _exit, which runs no destructors or exit handlers, so nothing gets a
  // last chance to flush. Code 3 means that the store had already stopped being durable.
  if (child == 0) {
    Log log;
    Prefs* p = Prefs::open(file, log).release();  // never closed, never freed
    p->set_int("coins", 4200);
    p->set_float("sound", 0.25f);
    p->remove("tank3");
    ::_exit(p->durable() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Without this stop, a child that could not save would show up below as lost values and point at
  // the wrong cause.
  ASSERT_EQ(WEXITSTATUS(status), 0);

  Log log;
  const auto p = Prefs::open(file, log);
  EXPECT_EQ(p->get_int("coins"), 4200);
  EXPECT_EQ(p->get_float("sound"), 0.25f);
  // The removal has to survive the kill just as the two writes do.
  EXPECT_FALSE(p->has("tank3"));
  EXPECT_TRUE(log.lines().empty());
}

TEST(Prefs, WriteIsInTheFileBeforeTheStoreCloses) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.db";
  Log log;
  // This store stays open to the end of the test, so what the others see can't come from its
  // closing.
  const auto menu = Prefs::open(file, log);
  menu->set_int("LevelNo", 4);
  menu->set_float("check", 0.3f);
  {
    const auto other = Prefs::open(file, log);
    EXPECT_EQ(other->get_int("LevelNo"), 4);
    EXPECT_EQ(other->get_float("check"), 0.3f);
    other->set_int("coins", 77);  // two stores on one file may both write
  }
  // The first store goes on writing after another one has changed the file. Its later changes must
  // land without undoing the 77 written by the other store.
  menu->remove("LevelNo");
  menu->set_int("LevelNo", 5);
  menu->set_int("LevelNo", 5);  // the same value again
  const auto third = Prefs::open(file, log);
  EXPECT_EQ(third->get_int("LevelNo"), 5);
  EXPECT_EQ(third->get_int("coins"), 77);
  EXPECT_TRUE(log.lines().empty());
}

// Garbage and foreign databases are moved aside untouched; a fresh profile starts.
TEST(Prefs, UnreadableProfileIsMovedAsideAndAFreshOneStarted) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.db";
  // SQLite's own header in front of the garbage, so that SQLite itself has to judge it.
  const std::string first = garbage(5000, 1, std::string("SQLite format 3\0", 16));
  const std::string first_wal = garbage(700, 2);
  // The profile and its WAL are both in place before the open, so the store meets them as it would
  // after damage between two runs.
  write_file(file, first);
  write_file(file.string() + "-wal", first_wal);
  {
    Log log;
    const auto p = Prefs::open(file, log);
    EXPECT_TRUE(p->all().empty());
    EXPECT_TRUE(p->durable());
    // One line has to carry the reason, the new name and the outcome, so a player's log tells the
    // whole story in one place.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("is unreadable"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("moved aside to"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("started a fresh profile"), std::string::npos) << log.lines()[0];
    const auto moved = moved_aside(file);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NE(log.lines()[0].find(moved[0].string()), std::string::npos) << "the log names the new file";
    // Compared byte for byte: moving aside must not repair, truncate or rewrite the damaged data,
    // which may still be wanted for recovery.
    EXPECT_EQ(read_file(moved[0]), first);
    EXPECT_EQ(read_file(moved[0].string() + "-wal"), first_wal) << "the WAL goes along with its file";
    // Written after the move and read back by the next block, which proves that the replacement is
    // a working file and not just a store in memory.
    p->set_int("coins", 10);
  }
  {
    Log log;
    EXPECT_EQ(Prefs::open(file, log)->get_int("coins"), 10) << "the fresh profile is a real one";
    EXPECT_TRUE(log.lines().empty());
  }

  // Damaged again within the same second: the first moved-aside file is kept as it was.
  const std::string second = garbage(300, 3);
  // Overwrites the fresh profile, which closed with the block above, so the value 10 is lost and
  // "coins" must be missing afterwards.
  write_file(file, second);
  Log log;
  const auto p = Prefs::open(file, log);
  EXPECT_FALSE(p->has("coins"));
  EXPECT_TRUE(log.contains("moved aside"));
  const auto moved = moved_aside(file);
  // The list is sorted by path, so the checks below also require that the second name sorts after
  // the first.
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(read_file(moved[0]), first);
  EXPECT_EQ(read_file(moved[1]), second);
}

// An empty profile has lost every value, and SQLite would silently delete a WAL beside it:
// both are damage, moved aside and told as any other.
TEST(Prefs, EmptyFileIsMovedAsideWithItsWal) {
  for (const bool with_wal : {false, true}) {
    SCOPED_TRACE(with_wal ? "with a WAL" : "alone");
    TempDir dir;
    const fs::path file = dir.path() / "profile.db";
    const std::string wal = garbage(900, 4);
    write_file(file, "");
    if (with_wal) write_file(file.string() + "-wal", wal);
    Log log;
    const auto p = Prefs::open(file, log);
    EXPECT_TRUE(p->durable());
    ASSERT_EQ(log.lines().size(), 1u);
    // The reason stands in brackets after "is unreadable", so an empty file is told apart from
    // other damage.
    EXPECT_NE(log.lines()[0].find("is unreadable (an empty file"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("started a fresh profile"), std::string::npos) << log.lines()[0];
    const auto moved = moved_aside(file);
    ASSERT_EQ(moved.size(), 1u);
    // moved_aside leaves out names ending in "-wal", so its size is 1 in both rounds and the WAL
    // is looked up by adding the suffix to the moved profile's name.
    if (with_wal) {
      EXPECT_EQ(read_file(moved[0].string() + "-wal"), wal);
    }
  }
}

// A free-page list that points nowhere: reads work, and only a write that needs a new page
// would meet it, failing every save of every later run.
TEST(Prefs, DamageOnlyAWriteWouldMeetIsFoundWhenTheProfileOpens) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.db";
  {
    Log log;
    const auto p = Prefs::open(file, log);
    // The long keys make the rows fill many pages. Removing 1400 of the 1500 empties most of those
    // pages, which SQLite then keeps on its free list instead of shrinking the file.
    const std::string filler(60, 'x');
    for (int i = 0; i < 1500; ++i) p->set_int("key" + std::to_string(i) + filler, i);
    for (int i = 0; i < 1400; ++i) p->remove("key" + std::to_string(i) + filler);
    p->set_int("coins", 5);
  }
  // Read after the store has closed, so that the file itself holds the pages that the removals set
  // free.
  std::string bytes = read_file(file);
  // SQLite stores the integers in its file format with the high byte first. The casts to unsigned
  // char keep a byte of 0x80 or more from being widened as a negative number.
  const auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(
        static_cast<unsigned char>(bytes[at]) << 24 | static_cast<unsigned char>(bytes[at + 1]) << 16 |
        static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
  };
  // The page size takes two bytes at offset 16, so the upper half of the four bytes read here is
  // the answer: 10 00 followed by any two bytes gives 0x1000, or 4096. This holds up to 32768, as
  // SQLite writes a size of 65536 as 1.
  const std::size_t page_size = static_cast<std::size_t>(be32(16) >> 16);
  const std::uint32_t trunk = be32(32);  // first page of the free list
  ASSERT_GT(trunk, 0u) << "the removed keys left free pages";
  // Pages count from 1, so with a page size of 4096 trunk page 3 starts at byte 8192.
  const std::size_t at = (trunk - 1) * page_size;
  // A trunk page holds the number of the next trunk, then the count of leaf entries, then the
  // entries, each four bytes long. The loop below starts at offset 8 and points each entry far
  // past the end of the file, leaving the tables untouched.
  const std::uint32_t leaves = be32(at + 4);
  ASSERT_GT(leaves, 0u);
  for (std::uint32_t i = 0; i < leaves; ++i)
    bytes.replace(at + 8 + 4 * i, 4, std::string("\x00\x0f\x42\x3f", 4));  // page 999999
  write_file(file, bytes);

  // The read-only open has to come first, because the normal open below moves the damaged file
  // away.
  Log read_log;
  EXPECT_EQ(Prefs::open_read_only(file, read_log), nullptr);
  EXPECT_TRUE(read_log.contains("cannot be read (damaged"));
  EXPECT_TRUE(moved_aside(file).empty()) << "reading moves nothing";

  Log log;
  const auto p = Prefs::open(file, log);
  EXPECT_TRUE(log.contains("is unreadable (damaged")) << (log.lines().empty() ? "" : log.lines()[0]);
  ASSERT_EQ(moved_aside(file).size(), 1u);
  EXPECT_EQ(read_file(moved_aside(file)[0]), bytes);
  // A write is what the damaged free list would have broken, so saving once more is the real test
  // of the fresh profile.
  p->set_int("coins", 6);
  EXPECT_TRUE(p->durable()) << "the fresh profile saves";
}

// A real SQLite file that is not our profile: patch the saved schema's names in place.
TEST(Prefs, ForeignDatabaseIsMovedAside) {
  // from and to must have the same length: the replacement is made inside the raw file, and a
  // change in length would shift everything after it and turn a wrong schema into plain damage.
  struct Case {
    const char* what;
    std::string from, to;
  };
  for (const Case& c :
       {Case{"no preferences table", "prefs", "prefz"}, Case{"a column missing", "ival", "ivzl"}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path() / "profile.db";
    Log log;
    {
      const auto p = Prefs::open(file, log);
      p->set_int("coins", 5);
    }
    // If a WAL remained, the schema might be in there and not in the bytes patched below.
    ASSERT_FALSE(fs::exists(file.string() + "-wal")) << "closing folds the WAL into the file";
    std::string bytes = read_file(file);
    std::size_t hits = 0;
    for (std::size_t at = bytes.find(c.from); at != std::string::npos;
         at = bytes.find(c.from, at + 1), ++hits)
      bytes.replace(at, c.to.size(), c.to);
    // With no match the file would be unchanged and still a valid profile, so the test would prove
    // nothing about foreign databases.
    ASSERT_GT(hits, 0u);
    write_file(file, bytes);

    const auto p = Prefs::open(file, log);
    EXPECT_FALSE(p->has("coins"));
    EXPECT_TRUE(p->durable());
    EXPECT_TRUE(log.contains("is unreadable")) << (log.lines().empty() ? "" : log.lines().back());
    const auto moved = moved_aside(file);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(read_file(moved[0]), bytes);
  }
}

TEST(Prefs, WithoutAWritableFolderTheStoreWorksInMemory) {
  TempDir dir;
  // A plain file in place of the folder makes creating it fail for root too, which a permission
  // bit would not.
  write_file(dir.path() / "blocker", "a file where the profile folder should be");
  Log log;
  const auto p = Prefs::open(dir.path() / "blocker" / "profile.db", log);
  EXPECT_FALSE(p->durable());
  EXPECT_TRUE(log.contains("in memory only"));
  p->set_int("coins", 3);
  p->set_float("sound", 0.5f);
  EXPECT_EQ(p->get_int("coins"), 3);
  EXPECT_EQ(p->get_float("sound"), 0.5f);

  // The second way to have no usable file: the path itself is a folder.
  Log log2;
  const auto dir_as_profile = Prefs::open(dir.path(), log2);
  EXPECT_FALSE(dir_as_profile->durable());
  EXPECT_TRUE(log2.contains("is not a file"));
  EXPECT_TRUE(fs::is_directory(dir.path())) << "a folder is never moved aside";
}

// A folder the game may not write to: progress is still shown, changes stay in memory.
TEST(Prefs, ReadOnlyFolderStillShowsTheSavedProfile) {
  TempDir dir;
  const fs::path folder = dir.path() / "locked";
  const fs::path file = folder / "profile.db";
  {
    Log log;
    const auto p = Prefs::open(file, log);
    p->set_int("coins", 900);
    p->set_float("check", 0.25f);
  }
  // Read and execute without write lets the profile be found and read, but no file can be created,
  // renamed or removed in the folder.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Dropping root can't be undone, so it happens in a child and the test process keeps its rights.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Root may write anywhere; drop to an ordinary user to see the folder as locked.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    Log log;
    // An expectation that fails in the child would not be counted by the parent, so each check
    // sets its own bit in the exit code. A result of 6, for example, means that both the saved
    // values (2) and the log line (4) were wrong.
    int code = 0;
    {
      const auto p = Prefs::open(file, log);
      if (p->durable()) code |= 1;
      if (p->get_int("coins") != 900 || p->get_float("check") != 0.25f) code |= 2;
      if (!log.contains("saved values were read")) code |= 4;
      p->set_int("coins", 901);
      if (p->get_int("coins") != 901) code |= 8;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Write access comes back before the assertions below, since one that fails leaves the test at
  // once and TempDir could then not empty the folder.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot drop root rights here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bit mask of failed checks in the child";
  Log log;
  // 900 and not 901: the child's change lived in its memory and ended with it.
  EXPECT_EQ(Prefs::open(file, log)->get_int("coins"), 900) << "the file was left as it was";
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(moved_aside(file).empty());
}

// Runs `checks` in a child process as an ordinary user (root may write anywhere, so a
// read-only file means nothing to it). Gives the child's bit mask of failed checks, or
// none when rights cannot be dropped here.
std::optional<int> as_ordinary_user(const std::function<int()>& checks) {
  // Codes 100 and 255 are taken by this function. The callers' masks use bits up to 32 and so
  // reach at most 63, which keeps them clear of both; a check with bit 64 could add up to 100 and
  // be read as a skip.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group has to change first, because after setuid the process no longer has the right to
    // change it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(checks());
  }
  int status = 0;
  // A failed fork, a failed wait and a child killed by a signal all come back as 255, so a crash
  // in the checks fails the test instead of skipping it.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
  if (WEXITSTATUS(status) == 100) return std::nullopt;
  return WEXITSTATUS(status);
}

// A folder an ordinary user may write to.
fs::path open_folder(const TempDir& dir) {
  const fs::path folder = dir.path() / "profile";
  fs::create_directories(folder);
  // create_directories is subject to the umask, while this sets the mode outright, so the user
  // that the child switches to can create files here.
  fs::permissions(folder, fs::perms::all);
  return folder;
}

// A profile that was read-only (a restored backup, say) must save again once it is
// writable, and must not leave behind what would stop it.
TEST(Prefs, ReadOnlyProfileSavesAgainOnceWritable) {
  TempDir dir;
  const fs::path file = open_folder(dir) / "profile.db";
  const auto code = as_ordinary_user([&] {
    int failed = 0;
    Log log;
    // The store is a temporary that closes at the end of the statement, so the file is complete
    // before it becomes read-only.
    Prefs::open(file, log)->set_int("coins", 1);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
      const auto p = Prefs::open(file, log);
      if (p->durable() || p->get_int("coins") != 1) failed |= 1;
      if (!log.contains("the file is read-only")) failed |= 2;
      p->set_int("coins", 2);
      // The value 2 is held in memory only, and the store has to say so rather than let it pass
      // for saved.
      if (!p->has_unsaved_changes()) failed |= 4;
    }
    // Files made beside a read-only profile would be a trap for the next run, as the test after
    // this one shows, so they must be gone once the store closes.
    if (fs::exists(file.string() + "-shm") || fs::exists(file.string() + "-wal")) failed |= 8;
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    {
      const auto p = Prefs::open(file, log);
      p->set_int("coins", 3);
      // Durable and with nothing pending: the 3 went straight to the file.
      if (!p->durable() || p->has_unsaved_changes()) failed |= 16;
    }
    if (Prefs::open(file, log)->get_int("coins") != 3) failed |= 32;
    return failed;
  });
  if (!code) GTEST_SKIP() << "cannot drop root rights here";
  EXPECT_EQ(*code, 0) << "bit mask of failed checks in the child";
}

// The index beside a profile ("-shm") left read-only by an earlier read-only copy: SQLite
// would open it read-only, and every write would fail without a word at start.
TEST(Prefs, ReadOnlyIndexBesideTheProfileDoesNotStopSaving) {
  // The two flags decide what the child can do. It may change the mode of an index it owns, may
  // only remove one owned by root, and can do neither once the folder is locked as well.
  struct Case {
    const char* what;
    bool index_is_roots;  // not the player's to change
    bool folder_locked;   // nor to remove
    bool saves;
    const char* said;  // at open
  };
  for (const Case& c : {Case{"the player's own index", false, false, true, "made it writable"},
                        Case{"someone else's index", true, false, true, "removed it"},
                        Case{"an index that cannot change", true, true, false, "readonly database"}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path folder = open_folder(dir);
    const fs::path file = folder / "profile.db";
    const fs::path shm = file.string() + "-shm";
    // A game killed while it ran leaves its WAL and index beside the profile.
    const auto killed = as_ordinary_user([&] {
      Log log;
      // release() gives up ownership, so the store is never closed. A close would fold the WAL
      // into the profile and remove the index that this test needs.
      Prefs::open(file, log).release()->set_int("coins", 7);
      return 0;
    });
    if (!killed) GTEST_SKIP() << "cannot drop root rights here";
    ASSERT_TRUE(fs::exists(shm));
    fs::permissions(shm, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // A skip returns from the whole test, so without root only the first case runs.
    if (c.index_is_roots && ::geteuid() != 0) GTEST_SKIP() << "needs root to give the index away";
    if (c.index_is_roots) {
      // Only the owner of a file, or root, may change its mode, so from here on the child can't
      // make the index writable.
      ASSERT_EQ(::chown(shm.c_str(), 0, 0), 0);
    }
    // Removing a file takes write access to its folder, not to the file, so this takes away the
    // last way to get rid of the index.
    if (c.folder_locked)
      fs::permissions(folder, fs::perms::others_write | fs::perms::group_write, fs::perm_options::remove);

    const auto code = as_ordinary_user([&] {
      int failed = 0;
      Log log;
      const auto p = Prefs::open(file, log);
      if (!log.contains(c.said)) failed |= 1;
      // The 7 may still be in the WAL left by the killed process, so whatever is done about the
      // index must not cost the values in it.
      if (p->get_int("coins") != 7) failed |= 2;
      p->set_int("coins", 8);
      // The two flags must be opposites: a store that saves is durable with nothing pending, and
      // one that can't is not durable and reports the 8 as unsaved.
      if (p->durable() != c.saves || p->has_unsaved_changes() == c.saves) failed |= 4;
      return failed;
    });
    // Opened up again for the reopening below and for the clean-up by TempDir.
    fs::permissions(folder, fs::perms::all);
    // The first child could drop its rights, so having no result here is a failure and not a
    // reason to skip.
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << "bit mask of failed checks in the child";
    Log log;
    EXPECT_EQ(Prefs::open(file, log)->get_int("coins"), c.saves ? 8 : 7);
  }
}

// A disk that refuses writes (a file size limit stands in for a full disk): values stay in
// memory, one log line, and the next write that works saves what was missed.
TEST(Prefs, FailedWritesStayInMemoryAndAreSavedLater) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.db";
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    Log log;
    int code = 0;
    {
      const auto p = Prefs::open(file, log);
      p->set_int("coins", 1);
      // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
      // limit returns an error that the store can handle.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      const rlimit full = limit;
      // Only the soft limit goes to 0. The hard limit stays, so the old value can be put back
      // without root.
      limit.rlim_cur = 0;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // Four changes fail in a row, and the remove in the middle is overtaken by the last write.
      // What remains to be saved is coins = 3 and sound = 0.5.
      p->set_int("coins", 2);
      p->set_float("sound", 0.5f);
      p->remove("coins");
      p->set_int("coins", 3);
      if (p->durable()) code |= 1;
      if (p->get_int("coins") != 3 || p->get_float("sound") != 0.5f) code |= 2;
      int failures = 0;
      // Each line that reports a failed save adds 1. Four failed changes must still give a count
      // of 1, or a full disk would flood the log.
      for (const auto& l : log.lines()) failures += l.find("cannot save") != std::string::npos;
      // In words, with SQLite's reason, the moment it happens.
      if (!log.contains("progress is NOT saved: cannot save 'coins'") || !log.contains("(disk I/O error)"))
        code |= 32;
      if (failures != 1) code |= 4;
      ::setrlimit(RLIMIT_FSIZE, &full);
      // This is the only write made after the limit is lifted. It has to bring the missed changes
      // along, which the parent checks below by finding coins and sound in the file.
      p->set_int("Healths", 2);
      if (!p->durable()) code |= 8;
      if (!log.contains("works again")) code |= 16;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "bit mask of failed checks in the child";
  Log log;
  const auto p = Prefs::open(file, log);
  EXPECT_EQ(p->get_int("coins"), 3);
  EXPECT_EQ(p->get_float("sound"), 0.5f);
  EXPECT_EQ(p->get_int("Healths"), 2);
}

// The command line tool, one profile through a sequence of commands.
TEST(PrefsTool, Commands) {
  TempDir dir;
  // The folder "p" does not exist, so the first set command has to create it.
  const fs::path profile = dir.path() / "p" / "profile.db";
  const std::string file = profile.string();
  // The cases run in order against the same profile, so each one builds on the changes before it;
  // moving or dropping one can break later ones.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;  // a fragment of the error output; empty: no error output
  };
  // The way a number is written picks its type: 1200 is an int, while 1.0 and 25e-1 are floats and
  // print as 1.0 and 2.5. 2147483648 is one above the largest int and is refused rather than
  // turned into a float, and 1e39 is beyond the float maximum of about 3.4e38.
  const std::vector<Case> cases = {
      {{"--profile", file, "set", "coins", "1200"}, 0, "", ""},
      {{"--profile", file, "set", "sound", "0.5"}, 0, "", ""},
      {{"--profile", file, "set", "big", "1.0"}, 0, "", ""},
      {{"--profile", file, "set", "exp", "25e-1"}, 0, "", ""},
      {{"--profile", file, "set", "neg", "-2147483648"}, 0, "", ""},
      {{"--profile", file, "get", "coins"}, 0, "1200\n", ""},
      {{"--profile", file, "get", "sound"}, 0, "0.5\n", ""},
      {{"--profile", file, "get", "big"}, 0, "1.0\n", ""},
      {{"--profile", file, "get", "exp"}, 0, "2.5\n", ""},
      {{"get", "neg"}, 0, "-2147483648\n", ""},  // the default profile
      {{"--profile", file, "dump"},
       0,
       "big = 1.0\ncoins = 1200\nexp = 2.5\nneg = -2147483648\nsound = 0.5\n",
       ""},
      {{"--profile", file, "delete", "exp"}, 0, "", ""},
      {{"--profile", file, "get", "exp"}, 1, "", "no such key"},
      {{"--profile", file, "delete", "exp"}, 1, "", "no such key"},
      {{"--profile=" + file, "set", "sound", "0.1"}, 0, "", ""},
      {{"--profile", file, "dump", "--json"},
       0,
       "{\n  \"big\": 1.0,\n  \"coins\": 1200,\n  \"neg\": -2147483648,\n  \"sound\": 0.1\n}\n",
       ""},
      {{"--profile", file, "set", "coins", "12x"}, 2, "", "bad number"},
      {{"--profile", file, "set", "coins", "1.5.2"}, 2, "", "bad number"},
      {{"--profile", file, "set", "coins", "2147483648"}, 2, "", "bad number"},
      {{"--profile", file, "set", "coins", "1e39"}, 2, "", "bad number"},
      {{"--profile", file, "set", "coins", ""}, 2, "", "bad number"},
      // The same reader of numbers as the runner's scripts: nothing silently becomes 0.
      {{"--profile", file, "set", "coins", "1e-50"}, 2, "", "bad number '1e-50' (too small for a float)"},
      // Keys that would forge dump lines are refused; outside text in messages is escaped and cut.
      {{"--profile", file, "set", "", "4"}, 2, "", "a key cannot be empty"},
      {{"--profile", file, "set", "x\ncoins", "4"}, 2, "", "control characters ('x\\x0acoins')"},
      {{"--profile", file, "set", "coins", "\x1b[2J"}, 2, "", "bad number '\\x1b[2J'"},
      {{"--profile", file, "set", "coins", std::string(100000, '9')}, 2, "", "bad number '9999"},
      {{"--profile", file, "\x1b]0;title\x07"}, 2, "", "unknown command '\\x1b]0;title\\x07'"},
      {{"--profile", file, "get", "coins"}, 0, "1200\n", ""},  // untouched by the bad numbers
      {{"--profile", file, "set", "coins", "2.5"}, 0, "", "now a float"},
      {{"--profile", file, "get", "coins"}, 0, "2.5\n", ""},
      {{"--profile", file, "frobnicate"}, 2, "", "usage:"},
      {{"--profile", file}, 2, "", "usage:"},
      {{}, 2, "", "usage:"},
      {{"--profile"}, 2, "", "usage:"},
      {{"--verbose", "dump"}, 2, "", "usage:"},
      {{"--profile", file, "get"}, 2, "", "usage:"},
      {{"--profile", file, "set", "coins"}, 2, "", "usage:"},
      {{"--profile", file, "get", "a", "b"}, 2, "", "usage:"},
      {{"--profile", file, "dump", "--xml"}, 2, "", "usage:"},
      // Not saved must not look like success.
      {{"--profile", file + "/x.db", "set", "coins", "1"}, 1, "", "NOT saved"},
  };
  for (const Case& c : cases) {
    std::string line;
    // The arguments become part of each failure message, as the table has no names for its rows.
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::ostringstream out, err;
    // The last argument is the profile used when --profile is absent, which the "get neg" case
    // relies on.
    EXPECT_EQ(app::run_prefs_tool(c.args, out, err, profile), c.code);
    EXPECT_EQ(out.str(), c.out);
    if (c.err.empty()) EXPECT_EQ(err.str(), "");
    else EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    // The last two checks apply to every case, including the one whose argument is 100000 digits
    // long.
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos) << "no escape sequence reaches the terminal";
    EXPECT_LT(err.str().size(), 600u) << "messages stay short, whatever the input";
  }
}

// Keys the tool refuses can still be in a profile (an older tool, a hand edit): a dump
// shows each unmistakably, and get and delete reach them.
TEST(PrefsTool, OddStoredKeysAreShownEscaped) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.db";
  {
    Log log;
    // Written through the store directly, because the tool's own set command refuses the empty key
    // and the one with a line break.
    const auto p = Prefs::open(file, log);
    p->set_int("", 5);
    p->set_int("x\ncoins", 4);
    p->set_int("a = b", 1);
    p->set_int("say \"hi\"", 2);
    p->set_int("coins", 9);
  }
  const auto tool = [&](std::vector<std::string> args, std::string* err_text = nullptr) {
    // Puts the profile option in front, so the calls below name just the command and its
    // arguments.
    args.insert(args.begin(), {"--profile", file.string()});
    std::ostringstream out, err;
    const int code = app::run_prefs_tool(args, out, err, file);
    if (err_text) *err_text = err.str();
    return std::make_pair(code, out.str());
  };
  EXPECT_EQ(tool({"dump"}),
            std::make_pair(0, std::string("\"\" = 5\n\"a = b\" = 1\ncoins = 9\n\"say \\\"hi\\\"\" = 2\n"
                                          "\"x\\x0acoins\" = 4\n")));
  // Parsing the output gives back the raw key with its line break, so the JSON form loses nothing
  // by escaping.
  const auto json = nlohmann::json::parse(tool({"dump", "--json"}).second);
  EXPECT_EQ(json.at("x\ncoins"), 4);
  EXPECT_EQ(json.at("coins"), 9);
  // The arguments are raw keys, not the escaped form that dump prints.
  EXPECT_EQ(tool({"get", "x\ncoins"}), std::make_pair(0, std::string("4\n")));
  EXPECT_EQ(tool({"delete", ""}).first, 0);
  std::string err;
  // The empty key was there until the delete above, so the failure here shows that the delete
  // reached it.
  EXPECT_EQ(tool({"get", ""}, &err).first, 1);
  EXPECT_NE(err.find("no such key ''"), std::string::npos) << err;
}

// get and dump only read: no profile is made, nothing beside it, nothing moved aside.
TEST(PrefsTool, ReadingNeverWrites) {
  TempDir dir;
  const fs::path file = dir.path() / "profile.db";
  const auto tool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--profile", file.string()});
    std::ostringstream out, err;
    const int code = app::run_prefs_tool(args, out, err, file);
    return std::make_tuple(code, out.str(), err.str());
  };
  // Lists the folder by name in sorted order, so one comparison catches an added, missing or
  // renamed file.
  const auto files = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };

  // No profile yet.
  auto [code, out, err] = tool({"get", "coins"});
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("there is no profile at"), std::string::npos) << err;
  // For a dump a missing profile counts as an empty one and succeeds, while get and delete fail
  // with 1 because the key they were given is not there.
  EXPECT_EQ(std::get<1>(tool({"dump", "--json"})), "{}\n");
  EXPECT_EQ(std::get<0>(tool({"dump"})), 0);
  EXPECT_EQ(std::get<0>(tool({"delete", "coins"})), 1);
  // The delete is covered too: with no profile to change, it must not create one.
  EXPECT_TRUE(files().empty());

  // A profile closed cleanly: no WAL or index appears beside it (one made beside a
  // read-only file would stay read-only).
  {
    Log log;
    Prefs::open(file, log)->set_int("coins", 3);
  }
  // Taken before the tool runs, so the comparison below catches a change inside the file as well
  // as new files beside it.
  const std::string bytes = read_file(file);
  EXPECT_EQ(std::get<1>(tool({"get", "coins"})), "3\n");
  EXPECT_EQ(std::get<1>(tool({"dump"})), "coins = 3\n");
  EXPECT_EQ(files(), std::vector<std::string>{"profile.db"});
  EXPECT_EQ(read_file(file), bytes);

  // A damaged one is told about, and left as it is.
  write_file(file, garbage(3000, 7));
  std::tie(code, out, err) = tool({"dump"});
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
  // No ".corrupt-" file and no fresh profile: moving damage aside is left to an open for writing.
  EXPECT_EQ(files(), std::vector<std::string>{"profile.db"});
}

TEST(PrefsTool, DefaultProfilePathFollowsXdgThenHome) {
  // The value is copied into a string, since a later setenv may invalidate the pointer that getenv
  // returned. An unset variable gives no value, which is different from one set to an empty
  // string.
  const auto save = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  // Also sets up the cases below, where having no value means that the variable is to be unset.
  const auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) ::setenv(name, v->c_str(), 1);
    else ::unsetenv(name);
  };
  const auto xdg = save("XDG_DATA_HOME");
  const auto home = save("HOME");
  // A null xdg stands for an unset variable.
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // Only an absolute XDG_DATA_HOME is used. Unset, empty and relative values all fall back to
  // .local/share under HOME.
  for (const Case& c : {Case{"/data", "/home/p", "/data/tankgame/profile.db"},
                        Case{nullptr, "/home/p", "/home/p/.local/share/tankgame/profile.db"},
                        Case{"", "/home/p", "/home/p/.local/share/tankgame/profile.db"},
                        Case{"relative/dir", "/home/p", "/home/p/.local/share/tankgame/profile.db"}}) {
    restore("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
    restore("HOME", std::string(c.home));
    // A failed EXPECT lets the loop go on, so the environment is put back below either way; an
    // ASSERT would leave the changed variables to any test that runs later in this process.
    EXPECT_EQ(app::default_profile_path(), fs::path(c.expected));
  }
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
