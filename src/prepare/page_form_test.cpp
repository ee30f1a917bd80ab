/*
 * Checks isPageOfThisProgram from both sides: pages freshly made by renderBytes and pageText must
 * be recognised, and art, plain text and damaged pages must not. The damaged ones start from real
 * output with one small edit, so the cases follow the page format when it changes.
 */
#include "prepare/page_form.h"

#include <gtest/gtest.h>

#include <string>

#include "prepare/pages.h"
#include "prepare/rendering.h"

namespace tavik {
namespace {

// The page `page` that `art` is prepared into.
std::string pageOf(const std::string& art, int page = 1) {
  return pageText(renderBytes(art).boardRows, page);
}

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // Without a match the text comes back whole, so a case that expects an edited page to be refused
  // fails instead of passing unnoticed.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(PageForm, TellsThePagesOfThisProgramFromOtherFiles) {
  const std::string art = "\033[1;33mHello\r\n\033[44m  blue\r\n";
  const std::string page = pageOf(art);
  std::string tall;
  // Thirty rows make (30 + 22) / 23 = 2 pages. Page 2 holds rows 24 to 30, which become rows 1 to
  // 7 when it is rendered alone, so it is again a single page.
  for (int row = 1; row <= 30; ++row) tall += "row " + std::to_string(row) + "\r\n";
  const struct {
    const char* what;
    std::string bytes;
    bool isPage;
  } cases[] = {
      {"a page", page, true},
      {"the page of nothing", pageOf(""), true},
      {"the second page of a picture", pageOf(tall, 2), true},
      {"a page with another glyph", replaced(page, "Hello", "Jello"), true},
      {"the art it was made from", art, false},
      {"a line of text", "my art 1\r\n", false},
      {"a page with a byte more", page + " ", false},
      {"a page cut short", page.substr(0, page.size() - 1), false},
      {"a page whose colours are set another way", replaced(page, "\033[0;37;40m", "\033[37;40m"),
       false},
      {"a page with line feeds alone", replaced(page, "\r\n", "\n"), false},
      {"a page with an end of data in it", replaced(page, "Hello", "Hel\x1Ao"), false},
      {"two pages in one file", pageOf(tall, 1) + pageOf(tall, 2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isPageOfThisProgram(c.bytes), c.isPage);
  }
}

}  // namespace
}  // namespace tavik
