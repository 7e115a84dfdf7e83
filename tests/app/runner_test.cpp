// The headless runner: scripts against the demo scene, their errors, the command line
// and the real executable.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/args.h"
#include "app/record.h"
#include "app/runner.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, writes scripts into it and runs them through the runner in
// this process, keeping exit status, stdout and stderr apart. Tests then compare the dump on
// stdout with what the script did, and the errors on stderr with the script's path and line. Later
// tests start the built executable through a shell instead, and the last one feeds rectangles from
// one run's dump into the pointer steps of a second run.
class RunnerTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run at the same time out of each other's
  // folders. Removing the folder first clears what an earlier process with the same id may have
  // left.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("tankgame-runner-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode and the string's own length keep CRLF line ends, NUL bytes and invalid UTF-8 as
  // the test wrote them. An existing file of that name is replaced.
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  struct Result {
    int status;
    std::string out, err;
  };
  // Each call overwrites the same script.txt, so only the latest script is on disk. Without a
  // profile argument the option is set to an empty path; tests that look at the saved file pass
  // one under dir_.
  Result run_script(const std::string& text, int fps = 60, fs::path profile = {}) {
    app::RunOptions o;
    o.script = write("script.txt", text);
    o.fps = fps;
    o.profile = std::move(profile);
    std::ostringstream out, err;
    const int status = app::run_headless(o, out, err);
    return {status, out.str(), err.str()};
  }
  // Must name the same file as run_script, since the runner's errors start with this path.
  std::string script_path() const { return (dir_ / "script.txt").string(); }

  fs::path dir_;
};

// The dump's entry for `path` in one of its lists of {path, ...} objects.
nlohmann::json entry(const nlohmann::json& list, const std::string& path) {
  for (const auto& e : list)
    if (e["path"] == path) return e;
  // A missing path gives a null value instead of an exception. Indexing that temporary by a key
  // gives null again, so a test fails on its comparison.
  return nullptr;
}

TEST_F(RunnerTest, DemoScriptPassesAndDumpShowsTheGame) {
  const auto r = run_script(R"(# a player's visit to the demo
prefs set demoClicks 2
load Demo
expect scene Demo
expect text Canvas/Clicks Clicks: 2
press DemoButtons count      # the click lands in the next frame
expect pref demoClicks 3
expect pref demoClicks 3.0
expect text Canvas/Clicks Clicks: 3
slider Canvas/Volume 0.25
expect pref demoVolume 0.25
expect text Canvas/VolumeLabel Volume: 25%

# paused, frames still run but game time stands still: the banner waits
press DemoButtons pause
expect text Canvas/PauseButton/Label Resume
wait 2
expect active Canvas/Banner false
press DemoButtons pause
wait 1
expect active Canvas/Banner true
expect pref missingKey 0
ads never
network off
axis Horizontal 1
key down Space
pointer down 10 20
dump
)");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto dump = nlohmann::json::parse(r.out);  // one object, nothing else on stdout
  for (const char* field :
       {"scene", "time", "prefs", "objects", "texts", "fills", "sounds", "ads", "achievements", "log"})
    EXPECT_TRUE(dump.contains(field)) << field;
  EXPECT_EQ(dump["scene"], "Demo");
  EXPECT_EQ(dump["prefs"]["demoClicks"], 3);
  // 0.25 has an exact binary form, so it comes back through a float unchanged and can be compared
  // with ==.
  EXPECT_EQ(dump["prefs"]["demoVolume"], 0.25);
  // 3 frames before the pause, 2 s paused, 1 s after it, then key and pointer frames.
  EXPECT_NEAR(dump["time"].get<double>(), 5.0 / 60 + 1.0, 1e-6);
  // This clock is ahead of the game's by 2 s and one frame: (6/60 + 3) - (5/60 + 1) = 2 + 1/60.
  // Those are the 121 frames that ran while game time stood still.
  EXPECT_NEAR(dump["unscaled_time"].get<double>(), 6.0 / 60 + 3.0, 1e-6);
  EXPECT_EQ(entry(dump["objects"], "Canvas/Banner")["active"], true);
  EXPECT_EQ(entry(dump["texts"], "Canvas/Clicks")["text"], "Clicks: 3");
  EXPECT_EQ(entry(dump["fills"], "Canvas/Progress")["fill"], 1.0);
  std::vector<std::string> clips;
  for (const auto& s : dump["sounds"]) clips.push_back(s["clip"]);
  // The whole list is compared, in order. The script presses three buttons but only one click
  // sound may appear, so the two pause presses must add none.
  EXPECT_EQ(clips, (std::vector<std::string>{"buttonclick", "ready"}));
  EXPECT_NE(r.err.find("end of the script"), std::string::npos) << "summary on stderr";
}

TEST_F(RunnerTest, DumpTellsWhereThingsAreWhatTheyCarryAndWhatCanBePressed) {
  const auto r = run_script(R"(load Demo
place Canvas/Title 1 2.5 -3 45
press DemoButtons.press count
press DemoButtons count
dump
)");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto dump = nlohmann::json::parse(r.out);
  const auto title = entry(dump["objects"], "Canvas/Title");
  // The JSON library compares whole and floating numbers by value, so 1 matches a dumped 1.0.
  EXPECT_EQ(title["position"], nlohmann::json::parse("[1, 2.5, -3]"));
  EXPECT_NEAR(title["heading"].get<double>(), 45, 1e-3);
  EXPECT_EQ(title["tag"], "Untagged");
  EXPECT_EQ(title["components"], nlohmann::json::parse(R"(["Text"])"));
  // Arrays compare in order, so this also fixes the order in which an object's components are
  // listed.
  EXPECT_EQ(entry(dump["objects"], "Canvas")["components"],
            nlohmann::json::parse(R"(["DemoButtons", "DemoDirector"])"));
  const auto count = entry(dump["buttons"], "Canvas/CountButton");
  EXPECT_EQ(count["handler"], "DemoButtons.press") << "Class.method";
  EXPECT_EQ(count["argument"], "count");
  EXPECT_EQ(count["pressable"], true);
  EXPECT_EQ(entry(dump["texts"], "Canvas/Clicks")["text"], "Clicks: 2") << "the old bare name still presses";
  EXPECT_FALSE(dump.contains("mission")) << "only while the mission scene is loaded";
}

// Demo is also scene 99, so the second load starts the same scene anew: the banner is hidden until
// another 1.5 s have passed. The click count stays 1 because it is kept in the prefs, which
// outlive the scene.
TEST_F(RunnerTest, LoadAgainTakesEffectAtTheEndOfItsFrame) {
  // Written on another system: CRLF line ends.
  const auto r = run_script(
      "load Demo\r\npress DemoButtons count\r\nwait 1.5\r\nexpect active Canvas/Banner true\r\n"
      "load 99\r\nexpect active Canvas/Banner false\r\nexpect text Canvas/Clicks Clicks: 1\r\n"
      "wait 1.5\r\nexpect active Canvas/Banner true\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(RunnerTest, WaitRunsWholeFramesAtTheRate) {
  // 0.1 s at 30 fps and 0.05 s at 60 fps are 3 frames, not 4 from float noise.
  for (const auto& [fps, wait] : {std::pair{30, "0.1"}, std::pair{60, "0.05"}, std::pair{60, "0.051"}}) {
    const auto r = run_script(std::string("load Demo\nwait ") + wait + "\ndump\n", fps);
    ASSERT_EQ(r.status, 0) << r.err;
    // 0.051 s at 60 fps is 3.06 frames, and a part of a frame costs a whole one, hence 4. Together
    // with the two exact waits this asks for rounding up that forgives float noise only. The count
    // also shows that load runs no frame by itself.
    const int expected = std::string(wait) == "0.051" ? 4 : 3;
    EXPECT_EQ(nlohmann::json::parse(r.out)["frame"], expected) << fps << " fps, wait " << wait;
  }
}

TEST_F(RunnerTest, ScriptErrorsNameTheFileAndLine) {
  struct Case {
    std::string script;
    // 2 for a step that cannot be understood or carried out, 1 for a check that was carried out
    // and came out false.
    int status;
    std::string where;  // "LINE: message" the error starts with
  };
  // Two literals need their odd form. The one with a NUL byte passes its length, 7, because a
  // plain C string would end at the NUL. The one with the two-byte control character is split
  // before "2J", because the 2 would otherwise be read as a further hex digit of \x9b. Expected
  // texts may stop early, as with the million x's, since only the start of the message is
  // compared.
  const std::vector<Case> cases = {
      {"load Demo\nfly 3\n", 2, "2: unknown step 'fly'"},
      {"wait soon\n", 2, "1: wait: bad number 'soon'"},
      {"wait nan\n", 2, "1: wait: bad number 'nan'"},
      {"wait -1\n", 2, "1: wait takes 0 to 3600 seconds"},
      {"frames 1e12\n", 2, "1: frames takes a whole number from 0 to 216000"},
      {"frames 99999999999999999999999\n", 2, "1: frames takes a whole number"},
      {"prefs set k 1e99\n", 2, "1: bad number '1e99' (too large for a float)"},
      {"prefs set k 3000000000\n", 2, "1: bad number '3000000000'"},
      {"# comment\n\nload Demo\npress DemoButtons launch\n", 2,
       "4: no active, interactable button bound to 'DemoButtons' with argument 'launch'"},
      {"load Demo\npress DemoButtons\n", 2, "2: no active, interactable button bound to 'DemoButtons'"},
      {"load Demo\nslider Canvas/Title 0.5\n", 2, "2: no slider at 'Canvas/Title'"},
      {"load Demo\nslider Canvas/Nothing 0.5\n", 2, "2: no slider at 'Canvas/Nothing'"},
      {"load Demo\nexpect active Canvas/Nothing true\n", 2, "2: no object at 'Canvas/Nothing'"},
      {"load Demo\nexpect text Canvas/Volume x\n", 2, "2: no text at 'Canvas/Volume'"},
      {"load Nowhere\n", 2, "1: no scene 'Nowhere'"},
      {"press \"DemoButtons\n", 2, "1: a quote is not closed"},
      // Control characters and bytes that are not UTF-8 never reach the terminal as they are.
      {std::string("\x01\xff\xfe\0zz\n", 7), 2, "1: unknown step '\\x01\\xff\\xfe\\x00zz'"},
      {"prefs set k \x1b[2J\n", 2, "1: bad number '\\x1b[2J'"},
      {"prefs set k \xc2\x9b"
       "2J\n",
       2, "1: bad number '\\xc2\\x9b2J'"},  // the one-character CSI
      {"prefs set \"\" 4\n", 2, "1: prefs set: a key cannot be empty"},
      {"prefs set \"a\tb\" 4\n", 2, "1: prefs set: a key cannot hold control characters ('a\\x09b')"},
      // The same values as the profile tool: nothing a float cannot hold becomes 0 or infinity.
      {"prefs set v 1e-50\n", 2, "1: bad number '1e-50' (too small for a float)"},
      {std::string(1 << 20, 'x'), 2, "1: unknown step 'xxxxxxxxxx"},
      {"prefs set k " + std::string(100000, '7') + "\n", 2, "1: bad number '7777777777"},
      {"load Demo\nexpect text Canvas/Clicks Clicks: 9\n", 1,
       "2: expected text of Canvas/Clicks \"Clicks: 9\", got \"Clicks: 0\""},
      {"prefs set a 2\nexpect pref a 2.5\n", 1, "2: expected pref a = 2.5, got 2"},
      {"prefs set a 0.5\nexpect pref a 1\n", 1, "2: expected pref a = 1, got 0.5"},
      {"expect pref gone 1\n", 1, "1: expected pref gone = 1, got 0 (no such key)"},
      {"load Demo\nexpect scene Levels\n", 1, "2: expected scene 'Levels', got 'Demo'"},
      {"load Demo\nexpect active Canvas/Banner true\n", 1,
       "2: expected Canvas/Banner active true, got false"},
      {"load Demo\npress DemoButtons quit\nexpect scene Demo\nwait 1\n", 1,
       "4: expected a running game, got one that quit"},
      {"load Demo\nplace Canvas/Nothing 1 2 3\n", 2, "2: no object at 'Canvas/Nothing'"},
      {"place Canvas 1 2\n", 2, "1: place takes PATH X Y Z [HEADING]"},
      {"place Canvas 1 2 3 north\n", 2, "1: place: bad number 'north'"},
      {"expect fill Canvas/Progress\n", 2, "1: expect fill takes PATH VALUE"},
      {"load Demo\nexpect fill Canvas/Title 1\n", 2, "2: no image at 'Canvas/Title'"},
      {"load Demo\nexpect fill Canvas/Progress 0.5\n", 1, "2: expected fill of Canvas/Progress 0.5, got 0"},
  };
  for (const auto& c : cases) {
    const auto r = run_script(c.script);
    // For the first case this gives the script's path followed by ":2: unknown step 'fly'".
    const std::string want = script_path() + ":" + c.where;
    EXPECT_EQ(r.status, c.status) << want << "\n" << r.err;
    EXPECT_EQ(r.err.substr(0, want.size()), want) << r.err.substr(0, 300);
    // Without a line end this is npos: the length check fails, and end + 1 wraps to 0, so `rest`
    // becomes the whole text and substr stays in range. When the error is the only line, `rest` is
    // empty.
    const std::size_t end = r.err.find('\n');
    EXPECT_LT(end, 400u) << "messages stay short, whatever the input";
    // A step that fails as the game plays is followed by the summary, naming the same line;
    // a script refused before the game starts played nothing to sum up.
    const std::string rest = r.err.substr(std::min(end + 1, r.err.size()));
    if (!rest.empty()) {
      const std::string line = c.where.substr(0, c.where.find(':'));
      EXPECT_EQ(rest.rfind("headless run: stopped at line " + line + " of the script\n", 0), 0u) << rest;
    }
    // None of the scripts reaches a dump step, so stdout has to stay empty.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// The count goes from the stored 4 to 5 and the dump is taken before the failing step, so both
// outputs can be compared. The `wait 5` after the failure must not run.
TEST_F(RunnerTest, AFailedStepStillSumsUpWhereTheGameStood) {
  const auto r = run_script(R"(prefs set demoClicks 4
load Demo
press DemoButtons count
wait 1
dump
expect text Canvas/Clicks Clicks: 9
wait 5
)");
  EXPECT_EQ(r.status, 1);
  const std::string error =
      script_path() + ":6: expected text of Canvas/Clicks \"Clicks: 9\", got \"Clicks: 5\"\n";
  // Has to hold before the next line cuts the error off: substr throws when the text is shorter
  // than that.
  ASSERT_EQ(r.err.substr(0, error.size()), error) << r.err;
  const std::string summary = r.err.substr(error.size());
  EXPECT_EQ(summary.rfind("headless run: stopped at line 6 of the script\n", 0), 0u) << summary;
  const auto dump = nlohmann::json::parse(r.out);  // stdout holds the dump alone
  // The frame count is taken from the dump rather than written out. A runner that went on to the
  // last wait would report 300 frames more here.
  const std::string frames = "frames:              " + dump["frame"].dump() + " at 60 fps";
  for (const std::string& told : {std::string("scene:               \"Demo\" (index 99)"), frames,
                                  std::string("1 key changed: demoClicks")})
    EXPECT_NE(summary.find(told), std::string::npos) << told << "\n" << summary;

  // Nothing ran yet: the summary says so.
  const auto early = run_script("expect pref coins 7\nload Demo\n");
  EXPECT_EQ(early.status, 1);
  EXPECT_NE(early.err.find("scene:               (none loaded)"), std::string::npos) << early.err;
}

TEST_F(RunnerTest, ScriptIsCheckedBeforeTheGameTouchesTheProfile) {
  const fs::path profile = dir_ / "profile.db";
  const auto r = run_script("prefs set touched 1\nload Demo\nwait 1\nbogus\n", 60, profile);
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(profile)) << "a broken script plays nothing";
  EXPECT_EQ(r.err.find("headless run:"), std::string::npos) << "and has nothing to sum up:\n" << r.err;
}

// Progress that cannot reach the profile is told in words when it happens, and the run
// fails: a tester's script must not pass on a game that saves nothing.
TEST_F(RunnerTest, ProgressThatCannotBeSavedIsToldAndFailsTheRun) {
  // A plain file where a folder is needed makes creating the folder fail for every user;
  // permission bits would not stop root.
  write("blocker", "a file where the profile folder should be");
  const fs::path unusable = dir_ / "blocker" / "profile.db";
  struct Case {
    const char* script;
    int status;
  };
  // Both runs are told about the profile at the start, but only the one that changes a value has
  // something to lose. Reading alone still ends with 0.
  for (const Case& c : {Case{"prefs set coins 5\n", 1}, Case{"expect pref coins 0\n", 0}}) {
    SCOPED_TRACE(c.script);
    const auto r = run_script(c.script, 60, unusable);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind("tankgame: prefs: cannot create folder", 0), 0u) << "said at start:\n" << r.err;
    // Compares two yes-or-no answers: the closing message must be there when the run fails and
    // absent when it passes.
    EXPECT_EQ(r.err.find("was NOT saved") != std::string::npos, c.status == 1) << r.err;
  }

  // Writes that start failing during the run (a file size limit stands in for a full disk).
  const fs::path profile = dir_ / "profile.db";
  {
    // Creates the database while writing still works, so the limited run below meets the failure
    // when saving keys.
    const auto first = run_script("prefs set coins 1\n", 60, profile);
    ASSERT_EQ(first.status, 0) << first.err;
  }
  app::RunOptions o;
  std::string many;
  for (int i = 0; i < 20; ++i) many += "prefs set key" + std::to_string(i) + " " + std::to_string(i) + "\n";
  o.script = write("full.txt", many);
  o.profile = profile;
  // A file size limit holds for the whole process and would break later tests, so only a child
  // process gets it.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Going over the limit raises SIGXFSZ, which ends a process by default. When it is ignored,
    // the write fails with an error instead, and SQLite can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered; the hard one keeps the value just read.
    limit.rlim_cur = 32768;  // room for SQLite's index, and for a few writes only
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream out, err;
    const int run_status = app::run_headless(o, out, err);
    const std::string text = err.str();
    const std::size_t told = text.find("tankgame: prefs: progress is NOT saved: cannot save 'key");
    // A failed gtest assertion would be recorded in the child's memory and lost to the parent, so
    // each check sets one bit of the exit code: 5, for instance, means a wrong status (1) and a
    // late message (4). Leaving through _exit skips TearDown and the exit handlers, so the
    // parent's folder stays.
    int failed = 0;
    if (run_status != 1) failed |= 1;
    if (told == std::string::npos || text.find("(disk I/O error)", told) == std::string::npos) failed |= 2;
    // Compares positions in the text: the message about the key has to come before the summary.
    if (told > text.find("headless run:")) failed |= 4;  // at once, not only in the summary
    if (text.find("was NOT saved") == std::string::npos) failed |= 8;
    ::_exit(failed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code to read, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bit mask of failed checks in the child";
}

TEST_F(RunnerTest, MissingScriptFile) {
  app::RunOptions o;
  o.script = dir_ / "nowhere.txt";
  std::ostringstream out, err;
  EXPECT_EQ(app::run_headless(o, out, err), 2);
  EXPECT_EQ(err.str().rfind(o.script.string() + ": cannot open the script", 0), 0u) << err.str();
  // Opening a folder for reading can succeed and only the read then fails, so it is tested apart
  // from the missing file.
  o.script = dir_;
  // Empties the stream, so the search below cannot match the first run's message.
  err.str("");
  EXPECT_EQ(app::run_headless(o, out, err), 2);
  EXPECT_NE(err.str().find("is a directory"), std::string::npos) << err.str();
}

// File names come from the player: one holding an escape sequence (here one that would
// turn the terminal red) is shown escaped in every message that names it, and a long
// value from a file is cut short. Screenshots' names: ExecutableDrawsScreenshots.
TEST_F(RunnerTest, FileNamesAndValuesInMessagesAreEscaped) {
  // The same name twice: the raw bytes used on disk, and the text a message has to show for them.
  const std::string odd = "x\x1b[31m", shown = "x\\x1b[31m";
  const fs::path named = dir_ / (odd + ".txt");
  fs::create_directories(dir_ / (odd + ".dir"));
  std::ofstream(dir_ / (odd + ".record"))
      << nlohmann::json{{"tankgame_record", odd + std::string(100000, 'v')}}.dump() << "\n";
  struct Case {
    const char* what;
    std::string script;  // written to `named`; empty: the options below as they are
    // Runs after the script path is set and can replace it, or name a record to replay.
    std::function<void(app::RunOptions&)> options;
    int status;
    std::string message;  // a fragment of the error output
  };
  const auto none = [](app::RunOptions&) {};
  const std::vector<Case> cases = {
      {"a script that is not there", "", [&](app::RunOptions& o) { o.script = dir_ / (odd + ".none"); }, 2,
       shown + ".none: cannot open the script: No such file or directory"},
      {"a script that is a folder", "", [&](app::RunOptions& o) { o.script = dir_ / (odd + ".dir"); }, 2,
       shown + ".dir: cannot read the script: it is a directory"},
      {"a step it does not know", "fly\n", none, 2, shown + ".txt:1: unknown step 'fly'"},
      {"a step that cannot be done", "load Nowhere\n", none, 2, shown + ".txt:1: no scene 'Nowhere'"},
      {"a check that fails", "expect pref gone 1\n", none, 1, shown + ".txt:1: expected pref gone = 1"},
      {"a record that is not there", "", [&](app::RunOptions& o) { o.replay = dir_ / (odd + ".none"); }, 2,
       "cannot open the record '" + (dir_ / shown).string() + ".none': No such file or directory"},
      {"a record of another version", "", [&](app::RunOptions& o) { o.replay = dir_ / (odd + ".record"); }, 2,
       shown + ".record:1: a record of another version (\"x\\u001b[31mvvvv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::RunOptions o;
    if (!c.script.empty()) {
      std::ofstream(named) << c.script;
      o.script = named;
    }
    c.options(o);
    std::ostringstream out, err;
    // A record path selects the replay; every other case goes through the script runner.
    const int status = o.replay.empty() ? app::run_headless(o, out, err) : app::run_replay(o, out, err);
    EXPECT_EQ(status, c.status) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
    EXPECT_LT(err.str().size(), 1000u) << "messages stay short, whatever the input";
  }
}

TEST_F(RunnerTest, CommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // A word with two dashes is not taken as a value, so `--fps --seconds` lacks one, while the -1
  // after --seconds is read as a number and refused for its range. Values may follow a space or an
  // equals sign, and both forms must give the same messages.
  const std::vector<Case> cases = {
      {{"--help"}, 0, ""},
      {{"--headless", "--frobnicate"}, 2, "unknown option '--frobnicate'"},
      {{"--headless", "--fps"}, 2, "--fps needs a value"},
      {{"--headless", "--fps", "--seconds", "1"}, 2, "--fps needs a value"},
      {{"--headless", "--fps", "sixty"}, 2, "--fps takes a whole number from 1 to 1000"},
      {{"--headless", "--fps=0"}, 2, "--fps takes a whole number from 1 to 1000"},
      {{"--headless", "--seconds", "-1"}, 2, "--seconds takes a number of seconds from 0 to 3600"},
      {{"--headless", "--seconds", "1e400"}, 2, "--seconds takes a number of seconds"},
      {{"--headless", "--seconds", "1", "--script", "s.txt"}, 2, "--seconds does not go with --script"},
      {{"--script", "s.txt"}, 2, "--script needs --headless or --screenshot"},
      {{"--fps", "30"}, 2, "--fps is for --headless runs"},
      {{"--headless", "--fullscreen"}, 2, "--fullscreen is for the window"},
      {{"--headless", "--size", "12x720"}, 2, "--size takes WIDTHxHEIGHT"},
      {{"--screenshot", "a.png", "--size", "1280"}, 2, "--size takes WIDTHxHEIGHT"},
      {{"--screenshot"}, 2, "--screenshot needs a value"},
      {{"--headless", "--seed", "-1"}, 2, "--seed takes a whole number from 0 up"},
      {{"--headless", "--seed=1.5"}, 2, "--seed takes a whole number from 0 up"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(app::run_main(c.args, out, err), c.status) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    // Help is an answer, not an error, so its text is looked for on stdout.
    if (c.status == 0) {
      EXPECT_NE(out.str().find("tankgame --headless"), std::string::npos);
    }
  }
}

// Without --headless the game plays in a window; a screenshot runs headless and draws at the end.
TEST_F(RunnerTest, CommandLineModes) {
  using Action = app::CommandLine::Action;
  const auto window = app::parse_command_line({});
  EXPECT_EQ(window.action, Action::window);
  const auto sized =
      app::parse_command_line({"--profile", "p.db", "--seconds", "2", "--size", "960x540", "--fullscreen"});
  // --seconds is accepted for a window as well, unlike --fps and --script, which the cases above
  // refuse without a headless mode.
  EXPECT_EQ(sized.action, Action::window);
  EXPECT_EQ(sized.options.width, 960);
  EXPECT_EQ(sized.options.height, 540);
  EXPECT_TRUE(sized.options.fullscreen);
  const auto shot = app::parse_command_line({"--screenshot", "a.png", "--script", "s.txt"});
  EXPECT_EQ(shot.action, Action::headless);
  EXPECT_EQ(shot.options.screenshot, "a.png");
}

// The status is the command's exit code, or -1 when the pipe could not be opened or the command
// ended by a signal.
struct Shell {
  int status;
  std::string output;
};
// Both streams are joined into one text, so a test finds a message wherever it was printed but
// cannot tell which stream it came from. The loop reads until the command closes its end, then
// pclose waits for it and returns its raw status.
Shell shell(const std::string& command) {
  Shell r{-1, {}};
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (const size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  const int raw = ::pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// The steps share one profile and build on each other: the tool stores 4, a plain run leaves it
// alone, the script expects 4 and clicks once, and the tool then reads 5. Each step is a process
// of its own, so the value has to travel through the file.
TEST_F(RunnerTest, ExecutableRunsTheGameAndTheProfileTool) {
  const std::string exe = TANKGAME_EXE;
  const std::string profile = (dir_ / "profile.db").string();

  auto r = shell(exe + " prefs --profile " + profile + " set demoClicks 4");
  ASSERT_EQ(r.status, 0) << r.output;

  // A plain run plays the game from its start-up scene, which hands over to the menu.
  r = shell(exe + " --headless --seconds 8 --profile " + profile);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("\"Main\" (index 1)"), std::string::npos) << r.output;
  // 8 s at 60 fps are 480 frames; no --fps is given, so this also fixes the default rate.
  EXPECT_NE(r.output.find("frames:              480 at 60 fps"), std::string::npos) << r.output;

  const fs::path script =
      write("click.txt", "load Demo\nexpect text Canvas/Clicks Clicks: 4\npress DemoButtons count\n");
  r = shell(exe + " --headless --fps 30 --profile " + profile + " --script " + script.string());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("1 key changed: demoClicks"), std::string::npos) << r.output;

  r = shell(exe + " prefs --profile " + profile + " get demoClicks");
  EXPECT_EQ(r.status, 0);
  // An exact match: since stderr is joined in, the tool may print nothing besides the value.
  EXPECT_EQ(r.output, "5\n");

  // Without --profile the default profile under XDG_DATA_HOME is used.
  r = shell("XDG_DATA_HOME=" + dir_.string() + " " + exe + " --headless --seconds 0.1");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(dir_ / "tankgame" / "profile.db"));

  // A damaged profile is reported and the game still runs.
  const fs::path junk = write("junk.db", std::string(4096, '\x7f'));
  // The file is 4096 bytes of 0x7f, which is no SQLite database.
  r = shell(exe + " --headless --seconds 0.1 --profile " + junk.string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("tankgame: "), std::string::npos) << r.output;

  r = shell(exe + " --headless --script " + (dir_ / "missing.txt").string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("missing.txt: cannot open the script"), std::string::npos) << r.output;
}

// Screenshots from the executable: at the end of a run and at a script's step, into PNG
// files. A machine where no OpenGL context can be made at all skips this.
TEST_F(RunnerTest, ExecutableDrawsScreenshots) {
  // A process that drew keeps Mesa's own allocations until it ends: no leak check for it.
  const std::string exe = "ASAN_OPTIONS=detect_leaks=0 " + std::string(TANKGAME_EXE) + " --profile " +
                          (dir_ / "shots.db").string();
  // A PNG file starts with eight fixed bytes, the second to fourth of which spell "PNG", hence sig
  // + 1. A missing or shorter file gives fewer than eight bytes and counts as no PNG.
  auto is_png = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    return in.gcount() == 8 && std::string(sig + 1, 3) == "PNG";
  };
  const fs::path first = dir_ / "first.png";
  auto r = shell(exe + " --screenshot " + first.string() + " --size 320x180");
  // Comes before the status check, because the run also fails where nothing can be drawn.
  if (r.output.find("cannot draw a screenshot") != std::string::npos) GTEST_SKIP() << r.output;
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(is_png(first));
  EXPECT_NE(r.output.find("screenshots:         1 at 320 x 180"), std::string::npos) << r.output;

  const fs::path mid = dir_ / "mid.png";
  const fs::path script =
      write("shot.txt", "load Demo\nframes 2\nscreenshot " + mid.string() +
                            "\npress DemoButtons count\nexpect text Canvas/Clicks Clicks: 1\n");
  // The picture is taken between two steps, and the click after it must still count: drawing may
  // not disturb the running game.
  r = shell(exe + " --headless --script " + script.string());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(is_png(mid));

  // A file that cannot be written stops the run, naming it (escaped: here with a sequence
  // that would turn the terminal red) and saying why.
  const std::string missing = (dir_ / "no\x1b[31m" / "dir.png").string();
  // The folder in this path is never created, so the write fails because the path does not exist.
  const std::string shown =
      "cannot write '" + (dir_ / "no\\x1b[31m" / "dir.png").string() + "': No such file";
  const fs::path bad = write("bad.txt", "load Demo\nscreenshot " + missing + "\n");
  struct Case {
    std::string how, says;
  };
  // The same failure by both routes. Only the script's message starts with a file and line. On the
  // command line the name is in single quotes, because the shell would treat its bracket as a
  // pattern.
  for (const Case& c :
       {Case{" --headless --script " + bad.string(), "bad.txt:2: cannot write the screenshot: "},
        Case{" --screenshot '" + missing + "'", "cannot write the screenshot: "}}) {
    SCOPED_TRACE(c.how);
    r = shell(exe + c.how);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.says + shown), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
  }
}

}  // namespace

namespace {

// The dump's buttons at the run's window size, and a pointer at a rectangle's centre
// pressing that button through the window's hit-testing.
class RunnerLayoutTest : public RunnerTest {
 protected:
  // Like run_script, but with a chosen window size and a profile that stays in the test's folder
  // between calls; a test that needs a fresh start removes it.
  Result run_sized(const std::string& text, int width, int height) {
    app::RunOptions o;
    o.script = write("script.txt", text);
    o.width = width;
    o.height = height;
    o.profile = dir_ / "profile.db";
    std::ostringstream out, err;
    const int status = app::run_headless(o, out, err);
    return {status, out.str(), err.str()};
  }
};

TEST_F(RunnerLayoutTest, ButtonsHaveTheirWindowRectanglesAndAPointerAtTheCentrePressesThem) {
  // Three sizes of the same 16:9 shape, so only the scale differs.
  for (const auto& [w, h] : {std::pair{960, 540}, std::pair{1280, 720}, std::pair{2560, 1440}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    // Removed before both runs, so the second meets the state in which the rectangles were
    // measured, and `claim` can become 1 only through its own press.
    fs::remove(dir_ / "profile.db");
    const auto first = run_sized("load Main\nframes 2\ndump\n", w, h);
    ASSERT_EQ(first.status, 0) << first.err;
    const auto dump = nlohmann::json::parse(first.out);
    const auto claim = entry(dump["buttons"], "Canvas/Panels/WelcomeReward/ClaimButton");
    // The lines below index into the rectangle, so a null one has to stop the test here.
    ASSERT_TRUE(claim["rect"].is_array());
    EXPECT_TRUE(claim["shown"]);
    // The four numbers are the left and top edges, then the width and the height, in window
    // pixels.
    const double x = claim["rect"][0].get<double>(), y = claim["rect"][1].get<double>();
    const double cw = claim["rect"][2].get<double>(), ch = claim["rect"][3].get<double>();
    // 48 pixels at a height of 720 scale to 36 at 540 and 96 at 1440; one pixel is allowed for
    // rounding.
    EXPECT_GE(ch, 48.0 * h / 720 - 1);  // a finger's size at every scale
    EXPECT_GE(x, 0);
    EXPECT_LE(x + cw, w);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + ch, h);
    // Under the welcome dialog the menu's own buttons cannot be reached; a hidden one has
    // no rectangle.
    const auto play = entry(dump["buttons"], "Canvas/Panels/MainMenu/LevelsButton");
    // A covered button keeps its rectangle and is only marked as not shown, so a rectangle alone
    // does not mean it can be pressed.
    EXPECT_TRUE(play["rect"].is_array());
    EXPECT_FALSE(play["shown"]);
    EXPECT_TRUE(entry(dump["buttons"], "Canvas/Panels/Settings/CloseButton")["rect"].is_null());

    // The second script loads the same scene and waits the same two frames, so the button is where
    // the first run found it. It presses and releases at the centre, for example at 480 for a
    // button from 400 with a width of 160, and runs one more frame before the pref is checked.
    std::ostringstream press;
    press << "load Main\nframes 2\npointer down " << x + cw / 2 << " " << y + ch / 2 << "\npointer up "
          << x + cw / 2 << " " << y + ch / 2 << "\nframes 1\nexpect pref claim 1\n";
    fs::remove(dir_ / "profile.db");
    const auto second = run_sized(press.str(), w, h);
    EXPECT_EQ(second.status, 0) << second.err << second.out;
  }
}

}  // namespace
