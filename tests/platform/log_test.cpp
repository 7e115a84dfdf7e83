// The diagnostic log's listener, and outside text made safe for a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"

namespace {

TEST(Printable, EscapesWhatWouldSteerATerminalAndCutsAtACharacter) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string shown;
  };
  const Case cases[] = {
      {"coins", 80, "coins"},
      {"x\ncoins", 80, "x\\x0acoins"},
      {"\x1b[2J\x7f", 80, "\\x1b[2J\\x7f"},
      {"caf\xc3\xa9 \xe2\x9c\x93", 80, "caf\xc3\xa9 \xe2\x9c\x93"},  // UTF-8 stays as it is
      {"\xc2\x9b"
       "31m",
       80, "\\xc2\\x9b31m"},                    // the one-character CSI
      {"\xff\xfe", 80, "\\xff\\xfe"},           // not UTF-8
      {"\xc0\xaf", 80, "\\xc0\\xaf"},           // an overlong '/'
      {"\xed\xa0\x80", 80, "\\xed\\xa0\\x80"},  // a surrogate
      {"abcdef", 4, "abcd..."},
      {"abcd", 4, "abcd"},
      {"ab\xc3\xa9", 3, "ab..."},  // never half a character
      {std::string(100000, 'v'), 80, std::string(80, 'v') + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::printable(c.text, c.max), c.shown) << c.shown;
}

TEST(Log, ListenerHearsEachLineAsItIsWritten) {
  engine::Log log;
  std::vector<std::string> heard;
  log.set_listener([&](const std::string& line) {
    heard.push_back(line + " (" + std::to_string(log.lines().size()) + ")");
  });
  log.write("first");
  log.write("second");
  log.set_listener({});
  log.write("third");
  EXPECT_EQ(heard, (std::vector<std::string>{"first (1)", "second (2)"}));
  EXPECT_EQ(log.lines().size(), 3u);
}

}  // namespace
