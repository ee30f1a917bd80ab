#include "ansi/source_file.h"

#include <cstddef>

#include "ansi/line_scan.h"
#include "common/utf8.h"
#include "stops/stop_sites.h"

namespace tavik {

namespace {

// Both passes, the picture opened by `open(site)` as file number 2.
template <class Open>
void interpret(TypedName name, Open&& open, ScreenModel& model, Console& console,
               TextFiles& files) {
  open(kOpeningThePicture);
  Utf8Check data;
  const std::size_t lineCount =
      files.countLines(kSourceFileNumber, kCountingThePictureLines, &data);
  model.utf8Text = data.isUtf8Text();
  files.closeFile(kSourceFileNumber, kClosingThePictureAfterCounting);

  // The second pass meets exactly the lines the first one counted, so it reads
  // without testing for the end; the file stays open for the writers' final close.
  open(kOpeningThePictureAgain);
  LineScanner scanner;
  PaddedBuffer spill;  // lines that do not lie whole in the read buffer
  std::size_t line = 0;
  try {
    for (; line < lineCount; ++line) {
      const PaddedText text = files.readLine(kSourceFileNumber, spill, kReadingAPictureLine);
      scanner.scanLine(text, model, console);
      model.lineEnds.lineEnded(model.cursor);
      // An empty line changes nothing, nor does the line end after it, and
      // empty lines come in runs: the rest of a run is passed over at once.
      if (text.empty()) {
        line += files.skipEmptyLines(kSourceFileNumber, lineCount - line - 1, kPassingEmptyLines);
      }
    }
  } catch (FatalStop& stop) {
    explain(stop, [&](StopContext& context) {
      if (context.activity.empty()) context.activity = "interpreting";
      if (context.file.empty()) context.file = name.upper;
      context.line = line + 1;
    });
    throw;
  }
}

}  // namespace

void interpretSourceFile(TypedName name, ScreenModel& model, Console& console, TextFiles& files) {
  const auto open = [&](StopSite site) { files.openForReading(name, kSourceFileNumber, site); };
  interpret(name, open, model, console, files);
}

void interpretSourceBytes(TypedName name, std::string_view bytes, ScreenModel& model,
                          Console& console, TextFiles& files) {
  const auto open = [&](StopSite site) {
    files.openForReading(name, bytes, kSourceFileNumber, site);
  };
  interpret(name, open, model, console, files);
}

}  // namespace tavik
