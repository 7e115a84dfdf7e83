// A typed caption in a small scene of its own: empty until startwrtiting, then one 16-bit
// code unit every 0.05 s; a second start types a second copy over the first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tutorial/TextWriting.h"

namespace {

using engine::Object;

class TextWritingTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override { world_ = engine::World::fresh_run(); }

  // A caption with the given words and the label its set-up switches on.
  TextWriting& Caption(const std::string& words) {
    TextWriting* typing = nullptr;
    world_->build([&] {
      Object& o = world_->create("Caption");
      o.add<engine::Text>().text = words;
      Object& label = world_->create("Label", &o);
      label.set_active(false);
      typing = &o.add<TextWriting>();
      typing->WrittenText = engine::Ref<Object>(label);
    });
    return *typing;
  }
  const std::string& Shown(const TextWriting& t) const { return t.txt->text; }
  // Plays until `seconds` after `from` (a wait of that length is then due).
  void RunTo(double from, double seconds) {
    while (world_->time() < from + seconds - 1e-9) world_->step(kFrame);
  }

  std::unique_ptr<engine::World> world_;
};

TEST_F(TextWritingTest, FortyCharactersAreTypedOneEveryTwentiethOfASecond) {
  const std::string words = "Enemy armour ahead: hold your fire now!!";
  ASSERT_EQ(words.size(), 40u);
  TextWriting& t = Caption(words);
  EXPECT_EQ(TextWriting::instance.get().get(), &t);
  EXPECT_EQ(t.story, words);
  EXPECT_EQ(Shown(t), "") << "empty from set-up until the scene event";
  EXPECT_TRUE(t.WrittenText->active_self());
  world_->step(kFrame);
  EXPECT_EQ(Shown(t), "");

  const double start = world_->time();
  t.startwrtiting();
  EXPECT_EQ(Shown(t), "E") << "the first character at once";
  RunTo(start, 1.0);
  EXPECT_EQ(Shown(t), words.substr(0, 21));
  RunTo(start, 1.9);
  EXPECT_EQ(Shown(t), words.substr(0, 39));
  RunTo(start, 1.95);
  EXPECT_EQ(Shown(t), words);
  RunTo(start, 3.0);
  EXPECT_EQ(Shown(t), words);
}

TEST_F(TextWritingTest, ASecondStartTypesEachCharacterTwice) {
  TextWriting& t = Caption("Go!");
  const double start = world_->time();
  t.startwrtiting();
  t.startwrtiting();
  EXPECT_EQ(Shown(t), "GG");
  RunTo(start, 0.05);
  EXPECT_EQ(Shown(t), "GGoo");
  RunTo(start, 0.5);
  EXPECT_EQ(Shown(t), "GGoo!!");
}

TEST_F(TextWritingTest, ACharacterBeyondTheBasicPlaneTakesTwoSteps) {
  // U+1D11E, the G clef: two 16-bit code units.
  TextWriting& t = Caption("a\U0001D11Eb");
  const double start = world_->time();
  t.startwrtiting();
  EXPECT_EQ(Shown(t), "a");
  RunTo(start, 0.05);
  EXPECT_EQ(Shown(t), "a");
  RunTo(start, 0.1);
  EXPECT_EQ(Shown(t), "a\U0001D11E");
  RunTo(start, 0.15);
  EXPECT_EQ(Shown(t), "a\U0001D11Eb");
}

}  // namespace
