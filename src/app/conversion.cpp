/*
 * Carries a picture through the interpreter into a screen model, then makes display file text from
 * the model's rows. convertPicture reads a file and writes the result to disk, while
 * displayFileBytes takes the page from memory and returns the text. Both reset the console first,
 * and rows are taken only after interpretation.
 */
#include "app/conversion.h"

#include "ansi/source_file.h"
#include "app/run.h"
#include "bbs/display_file.h"
#include "bbs/work_file.h"
#include "common/display_file_name.h"
#include "stops/stop_sites.h"

namespace tavik {

namespace {

// Where a console that shows nothing prints.
class DiscardingByteSink final : public ByteSink {
 public:
  DiscardingByteSink() : ByteSink(buffer_, sizeof buffer_) {}
  // Flushes here because a base destructor could no longer reach this class's writeOut.
  ~DiscardingByteSink() override { flush(); }

 private:
  void writeOut(std::string_view) override {}
  char buffer_[256];
};

// The console in the model's colours and cleared, as a conversion starts.
void resetConsole(const ScreenModel& model, Console& console) {
  console.setConsoleColors(model.pen.foreground, model.pen.background,
                           kColouringTheConsoleBeforeThePicture);
  console.clearConsole();
}

}  // namespace

std::string convertPicture(TypedName name, ScreenModel& model, Console& console, TextFiles& files,
                           WorkFile workFile) {
  resetConsole(model, console);
  interpretSourceFile(name, model, console, files);
  // Asks for the path while the picture is still open as kSourceFileNumber, as interpretSourceFile
  // leaves it.
  const std::string displayName =
      displayFileBeside(files.pathFound(kSourceFileNumber), displayFileNameOf(name.upper));
  const RowTexts rows =
      workFile == WorkFile::kWrite ? writeWorkFile(model, console, files) : rowTexts(model);
  return writeDisplayFile(displayName, rows, files);
}

std::string displayFileBytes(std::string_view pageName, std::string_view page) {
  // Declared before the console that prints to it, so it is destroyed after it.
  DiscardingByteSink nowhere;
  Console console(nowhere);
  TextFiles files;
  ScreenModel model;
  const std::string text = commandText(pageName);
  resetConsole(model, console);
  interpretSourceBytes(TypedName{pageName, text}, page, model, console, files);
  // No writer runs on this path, so the picture left open is closed here.
  files.closeAllFiles(kClosingTheDisplayFileAndThePicture);
  return displayFileText(rowTexts(model));
}

std::string convertToDisplayFile(std::string_view typedName) {
  DiscardingByteSink nowhere;
  Console console(nowhere);
  TextFiles files;
  ScreenModel model;
  const std::string text = commandText(typedName);
  return convertPicture(TypedName{typedName, text}, model, console, files, WorkFile::kSkip);
}

}  // namespace tavik
