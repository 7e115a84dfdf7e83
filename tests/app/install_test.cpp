// The installed game: `cmake --install` into a fresh prefix, then play headless from
// there with the build and source folders out of reach.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Shell {
  int status = -1;
  std::string output;
};

Shell shell(const std::string& command) {
  Shell r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string sh_quoted(const fs::path& p) {
  std::string out = "'";
  for (const char c : p.string()) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += '\'';
  return out;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tankgame-install-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    prefix_ = root_ / "prefix";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Plays a mission headless with the installed executable. The build and source
  // folders are hidden under empty mounts when this machine allows a mount namespace.
  Shell play(const std::string& env = "") {
    // The start-up scene and the menu read the deployment, the mission the tank settings.
    std::ofstream(root_ / "mission.txt")
        << "load 0\nwait 8\nexpect scene Main\nprefs set LevelNo 4\nload Levels\nwait 3\n";
    std::string hide;
    // The build folder first: it may lie inside the source folder.
    for (const char* dir : {TANK_BUILD_DIR, TANK_SOURCE_DIR})
      hide += "mount -t tmpfs none " + sh_quoted(dir) + " && ";
    hide += "test ! -e " + sh_quoted(fs::path(TANK_SOURCE_DIR) / "CMakeLists.txt") + " && ";
    const std::string run = "cd / && env -u TANKGAME_ASSETS ASAN_OPTIONS=detect_leaks=0 " + env + " " +
                            sh_quoted(prefix_ / "bin" / "tankgame") + " --headless --profile " +
                            sh_quoted(root_ / "profile.db") + " --script " + sh_quoted(root_ / "mission.txt");
    if (hidden_ && shell("unshare -rm sh -c " + sh_quoted(hide + "true")).status == 0)
      return shell("unshare -rm sh -c " + sh_quoted(hide + run));
    hidden_ = false;
    return shell("sh -c " + sh_quoted(run));
  }

  fs::path root_, prefix_;
  bool hidden_ = true;
};

TEST_F(InstallTest, InstalledGamePlaysWithoutTheSourceTree) {
  const Shell install = shell(sh_quoted(TANK_CMAKE) + " --install " + sh_quoted(TANK_BUILD_DIR) +
                              " --prefix " + sh_quoted(prefix_));
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(::access((prefix_ / "bin" / "tankgame").c_str(), X_OK), 0);
  const fs::path share = prefix_ / "share";
  EXPECT_TRUE(fs::is_regular_file(share / "tankgame" / "deployment.json"));
  EXPECT_TRUE(fs::is_regular_file(share / "tankgame" / "HVY Assets" / "HVY_Settings.json"));
  EXPECT_TRUE(fs::is_regular_file(share / "tankgame" / "missions" / "mission15.json"));
  EXPECT_TRUE(fs::is_regular_file(share / "icons" / "hicolor" / "scalable" / "apps" / "tankgame.svg"));
  const std::string desktop = read_file(share / "applications" / "tankgame.desktop");
  EXPECT_NE(desktop.find("\nExec=tankgame\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nIcon=tankgame\n"), std::string::npos) << desktop;

  // Every resource comes from the installed tree: a missing one would be logged.
  Shell r = play();
  if (!hidden_) std::fprintf(stderr, "note: no mount namespace here; the source tree stays visible\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("scene:               \"Levels\""), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("cannot be read"), std::string::npos) << r.output;

  // Without them, the game says where it looked; a setting points elsewhere. A mission
  // cannot be laid out without its layout: the run stops at the first mission file.
  const fs::path moved = root_ / "moved-assets";
  fs::rename(share / "tankgame", moved);
  r = play();
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find((share / "tankgame" / "missions" / "mission01.json").string() + " cannot be read"),
            std::string::npos)
      << r.output;
  r = play("TANKGAME_ASSETS=" + sh_quoted(moved));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("cannot be read"), std::string::npos) << r.output;
}

}  // namespace
