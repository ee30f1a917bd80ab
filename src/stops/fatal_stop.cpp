/*
 * Throws the stop and turns it into two texts: the report with its fixed wording and hashed
 * address, and the explanation in plain words. Both are appended piece by piece to a FixedText, so
 * they can still be made when memory has run out.
 */
#include "stops/fatal_stop.h"

#include <cstdint>

#include "common/ascii.h"
#include "common/file_names.h"

namespace tavik {

void fatalStop(std::string_view message, StopSite site) { throw FatalStop{message, site}; }

void fatalStop(std::string_view message, StopContext context, StopSite site) {
  throw FatalStop{message, site, std::move(context)};
}

FixedText<kExplanationCapacity> stopExplanation(const FatalStop& stop) {
  const StopContext& context = stop.context;
  FixedText<kExplanationCapacity> text;
  text.append(kExplanationPrefix);
  // Where: "interpreting PIC.ANS, line 3, position 12".
  bool where = false;
  const auto add = [&](std::string_view separator, std::string_view part) {
    if (where) text.append(separator);
    text.append(part);
    where = true;
  };
  const auto number = [](std::size_t value) {
    // 24 places are enough for a 64-bit number, which has at most 20 digits. They come out lowest
    // first, so 120 is stored as 0, 2, 1 and appended backwards.
    FixedText<24> digits;
    char reversed[24];
    std::size_t count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) digits.append({&reversed[--count], 1});
    return digits;
  };
  if (!context.activity.empty()) add("", context.activity);
  if (!context.file.empty()) {
    // The empty part adds just the separator; appendShownName then writes the name straight into
    // the text.
    add(" ", "");
    appendShownName(text, context.file);
  }
  if (context.line != 0) {
    add(", ", "line ");
    text.append(number(context.line).view());
  }
  if (context.position != 0) {
    add(", ", "position ");
    text.append(number(context.position).view());
  }
  if (where) text.append(": ");
  if (!context.what.empty()) {
    // What was there may quote the picture's bytes or another file's name.
    appendShownName(text, context.what);
  } else if (stop.message == kOutOfStringSpace) {
    text.append("the memory ran out");
  } else {
    text.append("stopped with \"");
    text.append(stop.message);
    text.append("\"");
  }
  if (!context.advice.empty()) {
    text.append("; ");
    text.append(context.advice);
  }
  return text;
}

namespace {

template <std::size_t kCapacity>
void appendHex4(FixedText<kCapacity>& out, std::uint32_t value) {
  // Leading zeros are kept: 0x2F gives "002F".
  for (int shift = 12; shift >= 0; shift -= 4) {
    out.append({&kHexDigits[(value >> shift) & 0xFu], 1});
  }
}

}  // namespace

FixedText<9> reportAddress(StopSite site) {
  const std::uint32_t address = addressOf(site);
  FixedText<9> text;
  appendHex4(text, address >> 16);
  text.append(":");
  appendHex4(text, address & 0xFFFFu);
  return text;
}

FixedText<96> fatalReport(const FatalStop& stop) {
  // The longest report text has 23 bytes, which makes 2 + 23 + 31 + 9 + 2 = 67, so nothing is cut
  // at 96.
  FixedText<96> report;
  if (stop.message == kStopMessage) report.append("\r\n");
  report.append("\r\n");
  report.append(stop.message);
  report.append(" in module MORVENT  at address ");
  report.append(reportAddress(stop.site).view());
  report.append("\r\n");
  return report;
}

}  // namespace tavik
