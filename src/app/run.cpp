#include "app/run.h"

#include <span>
#include <string>
#include <vector>

#include "app/conversion.h"
#include "app/terminal.h"
#include "bbs/display_warnings.h"
#include "bbs/work_file.h"
#include "common/ascii.h"
#include "common/display_file_name.h"
#include "screen/screen_model.h"
#include "stops/stop_sites.h"
#include "text/numbers.h"

#ifndef TAVIK_VERSION
#error "TAVIK_VERSION names the project's version"
#endif

namespace tavik {

namespace {

constexpr std::string_view kUsageText[] = {
    "",
    "Usage:  TAVIK <FILENAME.ANS>",
    "Where: FILENAME.ANS is the ANSI File you wish to convert",
    "",
    "ANSI File to convert MUST have an .ANS Extension.",
    "ANSI File Must be in 79 Column format or program will go goofey.",
    "Please read The TAVIK Documentation for more Information.",
};

// "Done." at the cursor, in light cyan, inside the window of the grid's rows.
// A cursor the console cannot take there (row 24, a column past 80, a value
// beyond 16 bits) must not turn a finished conversion into a failure: "Done."
// then goes to the last row.
void showDone(const ScreenModel& model, Console& console) {
  console.setTextWindow(1, kGridRows, kSettingTheWindowForDone);
  const bool fits = fitsInt16(model.cursor.row) && fitsInt16(model.cursor.column);
  const int row = fits ? roundToInt16(model.cursor.row, kRoundingTheRowForDone) : 0;
  const int column = fits ? roundToInt16(model.cursor.column, kRoundingTheColumnForDone) : 0;
  if (fits && console.acceptsCursorAt(row, column)) {
    console.placeConsoleCursor(row, column, kPlacingDoneAtTheCursor);
  } else {
    console.placeConsoleCursor(kConsoleRows, 1, kPlacingDoneOnTheLastRow);
  }
  console.setConsoleColors(kLightCyan, kBlack, kColouringDone);
  console.printLine("Done.");
}

// Standard output into the picture, the work file or the display file would
// write what the console prints into it: refused before anything is written.
void refuseOutputIntoTheFiles(std::string_view typedName, std::string_view text,
                              const TextFiles& files) {
  if (!files.standardOutputIsAFile()) return;
  const std::string picture = files.refuseStandardOutputAt(
      TypedName{typedName, text}, Access::kRead, kStandardOutputAsThePicture);
  files.refuseStandardOutputAt(kWorkFileName, Access::kWrite, kStandardOutputAsTheWorkFile);
  if (!picture.empty()) {
    files.refuseStandardOutputAt(displayFileBeside(picture, displayFileNameOf(text)),
                                 Access::kWrite, kStandardOutputAsTheDisplayFile);
  }
}

}  // namespace

std::optional<std::string> answerToALoneOption(int argc, const char* const* argv) {
  if (argc != 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--version") return "tavik " TAVIK_VERSION "\n";
  if (option != "--help") return std::nullopt;
  // The text from its first line on, in the line ends of standard output's
  // readers; the blank line before it sets it off from a shell's prompt.
  std::string text;
  for (const std::string_view line : std::span(kUsageText).subspan(1)) {
    text.append(line).append("\n");
  }
  return text;
}

std::string typedName(int argc, const char* const* argv) {
  std::string tail;
  for (int index = 1; index < argc; ++index) {
    if (index > 1) tail += ' ';
    tail += argv[index];
  }
  const auto start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  const auto end = tail.find_first_of(std::string_view("\r\0", 2), start);
  return tail.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string commandText(std::string_view typedName) { return toAsciiUpper(typedName); }

bool passesArgumentCheck(std::string_view commandText) {
  const std::string_view last =
      commandText.substr(commandText.size() < 4 ? 0 : commandText.size() - 4);
  return equalIgnoringAsciiCase(last, ".ANS");
}

std::string displayFileBeside(std::string_view picturePath, std::string_view displayName) {
  const auto pictureSlash = picturePath.rfind('/');
  const auto displaySlash = displayName.rfind('/');
  std::string name(pictureSlash == std::string_view::npos
                       ? std::string_view{}
                       : picturePath.substr(0, pictureSlash + 1));
  name +=
      displaySlash == std::string_view::npos ? displayName : displayName.substr(displaySlash + 1);
  return name;
}

int runTavik(std::string_view typedName, Console& console, TextFiles& files,
             const DiagnosticLines& warn) {
  const std::string text = commandText(typedName);
  if (!passesArgumentCheck(text)) {
    for (const std::string_view line : kUsageText) console.printLine(line);
    return kExitUsage;
  }
  refuseOutputIntoTheFiles(typedName, text, files);
  ScreenModel model;  // reset as it is made
  convertPicture(TypedName{typedName, text}, model, console, files, WorkFile::kWrite);
  // Made before "Done.", so that memory running out stops the run as it
  // would in any other phase.
  const std::vector<std::string> warnings = displayWarnings(text, model);
  showDone(model, console);
  if (warn) {
    for (const std::string& line : warnings) warn(line);
  }
  return kExitDone;
}

DiagnosticLines onStandardError(Terminal& terminal) {
  return [&terminal, below = false](std::string_view line) mutable {
    if (!below) terminal.moveBelowThePicture();
    below = true;
    terminal.writeDiagnostic(line);
  };
}

int endWithReport(const FatalStop& stop, Terminal& terminal, TextFiles& files) {
  const auto report = fatalReport(stop);
  if (stop.context.outputRefused) {
    // Standard output is a file of the run: the report goes with its
    // explanation, as one line of its own.
    std::string_view line = report.view();
    while (!line.empty() && (line.front() == '\r' || line.front() == '\n')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    terminal.writeDiagnostic(line);
  } else {
    terminal.writeAsIs(report.view());
  }
  terminal.writeDiagnostic(stopExplanation(stop).view());
  files.closeAllFilesQuietly();
  if (terminal.interactive()) terminal.keyPrompt();
  return kExitFailed;
}

}  // namespace tavik
