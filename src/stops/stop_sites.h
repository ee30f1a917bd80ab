#pragma once
// Every check of the program that can stop the run, each by a name of its own,
// passed to the operation whose failure it reports. The name makes the
// report's address: it stays while the check does the same job, a new check
// gets a new one, and no two give the same address.

#include <cstddef>

#include "stops/fatal_stop.h"

namespace tavik {

// The first pass over the picture, which counts its lines.
inline constexpr StopSite kOpeningThePicture{"opening the picture"};
inline constexpr StopSite kCountingThePictureLines{"counting the picture's lines"};
inline constexpr StopSite kClosingThePictureAfterCounting{
    "closing the picture after counting its lines"};
// The second pass, which interprets each line.
inline constexpr StopSite kOpeningThePictureAgain{"opening the picture again to interpret it"};
inline constexpr StopSite kReadingAPictureLine{"reading a line of the picture"};
inline constexpr StopSite kPassingEmptyLines{"passing over empty lines of the picture"};

// A glyph drawn on its own.
inline constexpr StopSite kRoundingTheRowOfAGlyph{"rounding the row of a glyph"};
inline constexpr StopSite kRoundingTheColumnOfAGlyph{"rounding the column of a glyph"};
inline constexpr StopSite kAGlyphPastTheLastColumn{"a glyph past the last column"};
inline constexpr StopSite kColouringAGlyph{"colouring a glyph"};
inline constexpr StopSite kRoundingTheRowOfAStoredGlyph{"rounding the row of a glyph to store it"};
inline constexpr StopSite kRoundingTheColumnOfAStoredGlyph{
    "rounding the column of a glyph to store it"};
inline constexpr StopSite kAdvancingPastAGlyph{"advancing the cursor past a glyph"};
// A run of glyphs drawn in one call.
inline constexpr StopSite kColouringARunOfGlyphs{"colouring a run of glyphs"};
// The line ends that lay a picture out.
inline constexpr StopSite kRoundingTheRowOfGlyphsAfterALineEnd{
    "rounding the row of glyphs after a line end"};

// Control sequences: cursor position, cursor forward, home, colour selection.
inline constexpr StopSite kReadingTheRowOfACursorPosition{"reading the row of a cursor position"};
inline constexpr StopSite kReadingTheColumnOfACursorPosition{
    "reading the column of a cursor position"};
inline constexpr StopSite kNarrowingTheRowOfACursorPosition{
    "narrowing the row of a cursor position"};
inline constexpr StopSite kNarrowingTheColumnOfACursorPosition{
    "narrowing the column of a cursor position"};
inline constexpr StopSite kRoundingTheRowOfACursorPosition{"rounding the row of a cursor position"};
inline constexpr StopSite kRoundingTheColumnOfACursorPosition{
    "rounding the column of a cursor position"};
inline constexpr StopSite kACursorPositionOutsideTheConsole{
    "a cursor position outside the console"};
inline constexpr StopSite kRoundingTheRowOfARefusedCursorPosition{
    "rounding the row of a refused cursor position"};
inline constexpr StopSite kReadingTheCountOfACursorForward{"reading the count of a cursor forward"};
inline constexpr StopSite kMovingTheCursorForward{"moving the cursor forward"};
inline constexpr StopSite kColouringTheConsoleAtHome{"colouring the console at home"};
inline constexpr StopSite kPlacingTheCursorAtHome{"placing the cursor at home"};
inline constexpr StopSite kReadingAColourCode{"reading a colour code"};
inline constexpr StopSite kReadingAColourSelectionOfOnePiece{
    "reading a colour selection of one piece"};
inline constexpr StopSite kAnUnknownColourCodeBeforeTheLast{
    "an unknown colour code before the last"};

// The conversion around the picture, and the files it writes.
inline constexpr StopSite kColouringTheConsoleBeforeThePicture{
    "colouring the console before the picture"};
inline constexpr StopSite kOpeningTheWorkFile{"opening the work file"};
inline constexpr StopSite kPlacingTheCursorWhileTheFilesAreWritten{
    "placing the cursor while the files are written"};
inline constexpr StopSite kWritingTheWorkFile{"writing the work file"};
inline constexpr StopSite kClosingTheWorkFile{"closing the work file"};
inline constexpr StopSite kOpeningTheDisplayFile{"opening the display file"};
inline constexpr StopSite kWritingTheDisplayFile{"writing the display file"};
inline constexpr StopSite kClosingTheDisplayFileAndThePicture{
    "closing the display file and the picture"};

// The run: standard output, "Done." and memory.
inline constexpr StopSite kStandardOutputAsThePicture{"standard output as the picture"};
inline constexpr StopSite kStandardOutputAsTheWorkFile{"standard output as the work file"};
inline constexpr StopSite kStandardOutputAsTheDisplayFile{"standard output as the display file"};
inline constexpr StopSite kSettingTheWindowForDone{"setting the text window for Done."};
inline constexpr StopSite kRoundingTheRowForDone{"rounding the row for Done."};
inline constexpr StopSite kRoundingTheColumnForDone{"rounding the column for Done."};
inline constexpr StopSite kPlacingDoneAtTheCursor{"placing Done. at the cursor"};
inline constexpr StopSite kPlacingDoneOnTheLastRow{"placing Done. on the last row"};
inline constexpr StopSite kColouringDone{"colouring Done."};
inline constexpr StopSite kSettingMemoryAside{"setting memory aside for the report"};
inline constexpr StopSite kRunningOutOfMemory{"running out of memory"};

// Every site above, once.
inline constexpr StopSite kAllStopSites[] = {
    kOpeningThePicture,
    kCountingThePictureLines,
    kClosingThePictureAfterCounting,
    kOpeningThePictureAgain,
    kReadingAPictureLine,
    kPassingEmptyLines,
    kRoundingTheRowOfAGlyph,
    kRoundingTheColumnOfAGlyph,
    kAGlyphPastTheLastColumn,
    kColouringAGlyph,
    kRoundingTheRowOfAStoredGlyph,
    kRoundingTheColumnOfAStoredGlyph,
    kAdvancingPastAGlyph,
    kColouringARunOfGlyphs,
    kRoundingTheRowOfGlyphsAfterALineEnd,
    kReadingTheRowOfACursorPosition,
    kReadingTheColumnOfACursorPosition,
    kNarrowingTheRowOfACursorPosition,
    kNarrowingTheColumnOfACursorPosition,
    kRoundingTheRowOfACursorPosition,
    kRoundingTheColumnOfACursorPosition,
    kACursorPositionOutsideTheConsole,
    kRoundingTheRowOfARefusedCursorPosition,
    kReadingTheCountOfACursorForward,
    kMovingTheCursorForward,
    kColouringTheConsoleAtHome,
    kPlacingTheCursorAtHome,
    kReadingAColourCode,
    kReadingAColourSelectionOfOnePiece,
    kAnUnknownColourCodeBeforeTheLast,
    kColouringTheConsoleBeforeThePicture,
    kOpeningTheWorkFile,
    kPlacingTheCursorWhileTheFilesAreWritten,
    kWritingTheWorkFile,
    kClosingTheWorkFile,
    kOpeningTheDisplayFile,
    kWritingTheDisplayFile,
    kClosingTheDisplayFileAndThePicture,
    kStandardOutputAsThePicture,
    kStandardOutputAsTheWorkFile,
    kStandardOutputAsTheDisplayFile,
    kSettingTheWindowForDone,
    kRoundingTheRowForDone,
    kRoundingTheColumnForDone,
    kPlacingDoneAtTheCursor,
    kPlacingDoneOnTheLastRow,
    kColouringDone,
    kSettingMemoryAside,
    kRunningOutOfMemory,
};

// Whether no two sites of `sites` share an address (and so a name).
template <std::size_t kCount>
constexpr bool addressesDiffer(const StopSite (&sites)[kCount]) {
  for (std::size_t first = 0; first < kCount; ++first) {
    for (std::size_t second = first + 1; second < kCount; ++second) {
      if (addressOf(sites[first]) == addressOf(sites[second])) return false;
    }
  }
  return true;
}
static_assert(addressesDiffer(kAllStopSites), "two stop sites share an address: rename one");

}  // namespace tavik
