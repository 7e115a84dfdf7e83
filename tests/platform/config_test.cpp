// Configuration trees: lookups that miss read as empty nodes, values only of their kind.
#include <gtest/gtest.h>

#include "platform/config.h"

using engine::ConfigNode;

TEST(Config, ValuesReadOnlyAsTheirKindAndMissingKeysReadEmpty) {
  std::string why;
  auto doc = ConfigNode::parse(
      R"({"a": 1.5, "n": 3, "big": 1e300, "s": "x", "b": true, "list": [1, {"k": 2}]})", why);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->operator[]("a").number(), 1.5);
  EXPECT_FALSE(doc->operator[]("a").whole_number());
  EXPECT_EQ(doc->operator[]("n").whole_number(), 3);
  EXPECT_FALSE(doc->operator[]("big").whole_number());  // does not fit an int
  EXPECT_EQ(doc->operator[]("s").text(), "x");
  EXPECT_FALSE(doc->operator[]("s").number());
  EXPECT_EQ(doc->operator[]("b").boolean(), true);
  EXPECT_EQ(doc->operator[]("list").size(), 2u);
  EXPECT_EQ(doc->operator[]("list").at(1)["k"].whole_number(), 2);
  EXPECT_TRUE(doc->operator[]("nothing")["deeper"].at(4).missing());
  EXPECT_FALSE(doc->operator[]("nothing").number());
}

TEST(Config, BadTextAndMissingFilesSayWhy) {
  std::string why;
  EXPECT_FALSE(ConfigNode::parse("{not json", why));
  EXPECT_EQ(why, "not valid JSON");
  EXPECT_FALSE(ConfigNode::load("/nonexistent/dir/file.json", why));
  EXPECT_EQ(why, "cannot be read");
  EXPECT_FALSE(ConfigNode::load("/tmp", why));  // a folder is no file
}
