// The section "What clapper recognizes" of docs/scenario-files.md is what
// scenario authors write Premiere from: it must list exactly the names,
// roles and keys of premiere.h, row by row.
#include "clapper/premiere.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "testing/read_file.h"

namespace clapper {
namespace {

using nlohmann::json;

// Each row's name and its entries, as JSON values in code spans.
std::map<std::string, json> documented() {
  std::istringstream doc(test::readFile(DOCS_DIR "/scenario-files.md").value_or(""));
  std::map<std::string, json> rows;
  bool inSection = false;
  for (std::string line; std::getline(doc, line);) {
    if (line.starts_with("## ")) inSection = line == "## What `clapper` recognizes";
    if (!inSection || !line.starts_with("| ") || line.starts_with("| what ")) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() != 3) {
      ADD_FAILURE() << "a row of three cells: " << line;
      continue;
    }
    const std::string name = cells[0].substr(1, cells[0].size() - 2);
    json entries = json::array();
    const std::regex span("`([^`]*)`");
    for (std::sregex_iterator it(cells[2].begin(), cells[2].end(), span), end; it != end; ++it) {
      entries.push_back(json::parse((*it)[1].str()));
    }
    rows[name] = entries;
  }
  return rows;
}

// The alternatives of a pattern "(a|b)", or anchored "^(a|b)".
json alternatives(std::string pattern) {
  if (pattern.starts_with("^")) pattern.erase(0, 1);
  EXPECT_TRUE(pattern.starts_with("(") && pattern.ends_with(")")) << pattern;
  json list = json::array();
  std::istringstream inner(pattern.substr(1, pattern.size() - 2));
  for (std::string item; std::getline(inner, item, '|');) list.push_back(item);
  return list;
}

json listOf(const Titles& t) { return t.nfc; }
json listOf(const std::vector<std::string>& v) { return v; }
// What the doc writes, put in NFC as titles are kept.
json normalized(const json& entries) {
  json list = json::array();
  for (const json& e : entries) list.push_back(titles({e.get<std::string>()}).nfc.front());
  return list;
}

TEST(Recognizes, TheDocumentListsExactlyWhatTheCodeKnows) {
  std::map<std::string, json> rows = documented();
  const std::map<std::string, json> code = {
      {"Synchronize", alternatives(syncPattern)},
      {"Clip menu", listOf(clipMenuNames())},
      {"Timelines item", listOf(timelinesTitles())},
      {"Window menu", listOf(windowMenuNames())},
      {"Timeline prefix", {timelinePrefix}},
      {"Select All", {selectAllKey, selectAllModifiers}},
      {"Deselect All", {selectAllKey, deselectAllModifiers}},
      {"Audio", alternatives(audioPattern)},
      {"Audio roles", listOf(audioRoles())},
      {"OK", listOf(confirmLabels())},
      {"OK role", {confirmRole}},
      {"Dialog subroles", listOf(dialogSubroles())},
      {"Progress roles", listOf(progressRoles())},
      {"Error words", alternatives(errorWords)},
  };
  for (auto& [name, entries] : rows) {
    if (name == "Clip menu" || name == "Timelines item" || name == "Window menu" || name == "OK") {
      entries = normalized(entries);
    }
  }
  for (const auto& [name, entries] : code) {
    if (!rows.contains(name)) {
      ADD_FAILURE() << "no row \"" << name << "\"";
      continue;
    }
    EXPECT_EQ(rows[name], entries) << name;
  }
  EXPECT_EQ(rows.size(), code.size()) << "a row that the code does not know";
}

}  // namespace
}  // namespace clapper
