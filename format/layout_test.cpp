// The trace's layout, to the byte: where a value fits, where it breaks,
// and text that looks like structure inside strings.
#include "format/layout.h"

#include <gtest/gtest.h>

namespace {

std::string laidOut(const std::string& before, const std::string& value, int depth) {
  std::string text = before;
  format::layOut(value, text, depth);
  return text.substr(before.size());
}

TEST(Layout, OneLineUpToTheWidthOneItemALineBeyond) {
  // 120 columns exactly: the line's start counts, the text before it does not.
  const std::string fits = "[\"" + std::string(114, 'a') + "\"]";
  EXPECT_EQ(laidOut("earlier\n  ", fits, 2), fits);
  EXPECT_EQ(laidOut("earlier\n   ", fits, 2), "[\n   \"" + std::string(114, 'a') + "\"\n  ]");
  struct Case {
    const char* value;
    const char* before;
    int depth;
    const char* want;
  };
  const std::string wide(100, 'w');
  const std::string v1 = "{\"a\": [1, 2], \"b\": {\"c\": \"" + wide + "\", \"d\": []}, \"e\": {}}";
  const std::string w1 = "{\n \"a\": [1, 2],\n \"b\": {\n  \"c\": \"" + wide + "\",\n  \"d\": []\n },\n \"e\": {}\n}";
  EXPECT_EQ(laidOut("", v1, 0), w1);
  // A string with brackets, quotes and escapes in it is one scalar.
  const std::string tricky = "[\"]}\\\"[{\", \"" + std::string(120, ']') + "\", \"x\"]";
  EXPECT_EQ(laidOut("", tricky, 0), "[\n \"]}\\\"[{\",\n \"" + std::string(120, ']') + "\",\n \"x\"\n]");
  // Scalars and empty containers never break, however long.
  std::string scalar = "\"";
  scalar.append(200, 's').append("\"");
  EXPECT_EQ(laidOut(std::string(50, ' '), scalar, 0), scalar);
  EXPECT_EQ(laidOut(std::string(130, ' '), "[]", 0), "[]");
  EXPECT_EQ(laidOut(std::string(119, ' '), "[1]", 0), "[\n 1\n]");
}

// Handed over a byte at a time, or in two parts cut anywhere, a value is
// laid out as it is whole.
TEST(Layout, InPartsAsWhole) {
  const std::string wide(100, 'w');
  const std::string values[] = {
      "{\"a\": [1, 2], \"b\": {\"c\": \"" + wide + "\", \"d\": []}, \"e\": {}, \"f\": -12.5e+3}",
      "[\"]}\\\"[{\", \"" + std::string(130, ']') + "\", [[[" + std::string(40, '7') + "], {}], true], null]",
      "\"" + std::string(300, 's') + "\"", "12345", "[]"};
  for (const std::string& value : values) {
    const std::string whole = laidOut("x\n   ", value, 3);
    for (std::size_t cut = 0; cut <= value.size(); ++cut) {
      for (const std::size_t piece : {std::size_t{1}, value.size()}) {
        std::string text = "x\n   ";
        format::Layout layout;
        format::start(layout, text, 3);
        for (std::size_t at = 0; at < value.size();) {
          const std::size_t n = at < cut ? std::min(piece, cut - at) : value.size() - at;
          layout.line.append(value, at, n);
          at += n;
          format::pump(layout, text);
        }
        format::finish(layout, text);
        EXPECT_EQ(text.substr(5), whole) << value << " cut at " << cut << " in pieces of " << piece;
      }
    }
  }
}

}  // namespace
