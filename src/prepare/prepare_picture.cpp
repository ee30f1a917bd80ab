#include "prepare/prepare_picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "app/conversion.h"
#include "common/board_codes.h"
#include "common/display_file_name.h"
#include "common/file_names.h"
#include "prepare/page_form.h"
#include "prepare/page_names.h"
#include "prepare/pages.h"
#include "prepare/picture_file.h"
#include "stops/fatal_stop.h"

namespace tavik {

namespace {

// The path of the page `name` in `directory` as it is written and listed: one
// that would start with "-" starts with "./", so that no command it is handed
// to takes it for an option.
std::string pagePath(std::string_view directory, std::string_view name) {
  std::string path = pathIn(directory, name);
  return path.starts_with('-') ? "./" + path : path;
}

// Collects one picture's messages, each a line about a file.
class Messages {
 public:
  Messages(PictureOutcome& outcome, bool quiet) : outcome_(outcome), quiet_(quiet) {}
  // A line that only a run that is not quiet shows.
  void warn(std::string_view file, std::string_view text) {
    if (!quiet_) append(outcome_.err, file, text);
  }
  // A line that every run shows, and the picture failed.
  void fail(std::string_view file, std::string_view text) {
    append(outcome_.err, file, text);
    outcome_.failed = true;
  }

 private:
  static void append(std::string& to, std::string_view file, std::string_view text) {
    to.append(kMessagePrefix).append(shownName(file)).append(": ").append(text).append("\n");
  }

  PictureOutcome& outcome_;
  bool quiet_;
};

std::string glyphsOf(const PageRow& cells) {
  std::string glyphs;
  for (const CanvasCell& cell : cells) glyphs += static_cast<char>(cell.glyph);
  return glyphs;
}

// One line for each row whose glyphs hold text that boards read as codes.
void warnOfBoardCodes(const BoardRows& rows, const Picture& picture, Messages& messages) {
  for (int row = 1; row <= rows.count(); ++row) {
    const std::vector<std::string> codes = boardCodesIn(glyphsOf(rows[row]));
    if (codes.empty()) continue;
    std::string text = "row " + std::to_string(row) + " (" +
                       pageFileName(picture.stem, (row - 1) / kGridRows + 1) + " line " +
                       std::to_string((row - 1) % kGridRows + 1) +
                       ") holds text that boards read as codes:";
    for (const std::string& code : codes) text += ' ' + code;
    messages.warn(picture.path, text);
  }
}

// The run is ending: no file is written or removed any more.
struct RunEnding {};

// The permission bits that pages of a picture with the bits `mode` do not
// get: the group's and the others' where the picture is not theirs to read.
mode_t withheldFrom(mode_t mode) {
  mode_t withheld = 0;
  if ((mode & S_IRGRP) == 0) withheld |= S_IRGRP | S_IWGRP;
  if ((mode & S_IROTH) == 0) withheld |= S_IROTH | S_IWOTH;
  return withheld;
}

// The files of one picture in its folder, each written or removed inside the
// run's gate: once the gate is closed, RunEnding is thrown instead.
class PictureFiles {
 public:
  PictureFiles(TargetFolder& folder, const WriteRules& rules, WritingGate* gate,
               PictureOutcome& outcome)
      : folder_(folder), rules_(rules), gate_(gate), outcome_(outcome) {}

  // Writes `bytes` as `name`; returns the name written.
  std::string write(const std::string& name, std::string_view bytes) {
    const WritingGate::FileScope file(gate_);
    if (!file.mayWrite()) throw RunEnding{};
    const auto [written, how] = folder_.write(name, bytes, rules_);
    if (how == Written::kUnchanged) ++outcome_.unchanged;
    return written;
  }
  // Removes `name`; whether it was removed.
  bool remove(const std::string& name) {
    const WritingGate::FileScope file(gate_);
    if (!file.mayWrite()) throw RunEnding{};
    return folder_.remove(name);
  }
  TargetFolder& folder() { return folder_; }

 private:
  TargetFolder& folder_;
  const WriteRules rules_;
  WritingGate* gate_;
  PictureOutcome& outcome_;
};

// The lines about the picture's name.
void warnOfTheName(const Picture& picture, Messages& messages) {
  if (!picture.stemTooLong.empty()) {
    messages.warn(picture.path, "its name is too long for the names of pages: they are named " +
                                    pageFileName(picture.stem, 1) + "...");
  }
  if (picture.stemTaken.empty()) return;
  const std::string where = picture.directory.empty() ? "." : shownName(picture.directory);
  const std::string named = "its pages are named " + pageFileName(picture.stem, 1) + "..., since ";
  if (picture.stemOnAPicture.empty()) {
    messages.warn(picture.path, named + "a picture before it in the run takes " +
                                    pageFileName(picture.stemTaken, 1) + "... in " + where);
  } else {
    messages.warn(picture.path, named + shownName(picture.stemOnAPicture) + " in " + where +
                                    " is a picture of this run, which is never written over");
  }
}

// The picture rendered as the settings say; where its file cannot be read,
// the lines about its name come before the failure.
Rendering render(const Picture& picture, const PictureSettings& settings, Messages& messages) {
  try {
    return renderPicture(picture.path, settings.wrap, settings.limits, settings.encoding,
                         picture.foundInAFolder ? picture.identity : std::nullopt);
  } catch (const FileFailure&) {
    warnOfTheName(picture, messages);
    throw;
  }
}

// The lines about a picture rendered: its name, how it was read and wrapped,
// what its pages cannot keep or boards would read as codes, and a directory
// whose paths tavik cannot take.
void warnOfTheRendering(const Picture& picture, const Rendering& rendering, Messages& messages,
                        PictureOutcome& outcome) {
  warnOfTheName(picture, messages);
  if (rendering.readAsUtf8) {
    messages.warn(picture.path,
                  "read as UTF-8, since its data is valid UTF-8 with characters past ASCII "
                  "(--encoding=cp437 reads each byte as a glyph)");
  }
  if (rendering.madeOnATerminal) {
    messages.warn(picture.path,
                  std::to_string(rendering.fullRows.endedByLineFeed) + " of its " +
                      counted(rendering.fullRows.all, "full row") +
                      " end in a line end, as art made on a terminal does: rendered with the "
                      "deferred wrap (--wrap=immediate wraps at once)");
  }
  if (rendering.losses.any()) {
    outcome.losses = true;
    messages.warn(picture.path, lossesText(rendering.losses));
  }
  warnOfBoardCodes(rendering.boardRows, picture, messages);
  if (picture.firstInAnAwkwardDirectory) {
    messages.warn(picture.directory,
                  "tavik cannot take the pages' paths in this directory; convert them from "
                  "within it");
  }
}

// Writes pages 1 to `pages` of `rows`, listing them unless their display
// files are listed instead; returns their bytes where those are made next.
std::vector<std::string> writePages(const Picture& picture, const BoardRows& rows, int pages,
                                    const PictureSettings& settings, PictureFiles& files,
                                    PictureOutcome& outcome) {
  std::vector<std::string> texts;
  for (int page = 1; page <= pages; ++page) {
    const std::string name = pageFileName(picture.stem, page);
    std::string text = pageText(rows, page);
    files.write(name, text);
    ++outcome.pages;
    if (settings.displayFiles) {
      texts.push_back(std::move(text));
    } else {
      outcome.out += pagePath(picture.directory, name) + '\n';
    }
  }
  return texts;
}

// Removes the pages of this program past page `pages` of the picture's name,
// with their display files, and says which went.
void removeOlderPages(const Picture& picture, int pages, PictureFiles& files, Messages& messages) {
  std::vector<std::string> removed;
  for (const std::string& name : files.folder().pagesPast(picture.stem, pages)) {
    if (files.remove(name)) removed.push_back(name);
  }
  if (removed.empty()) return;
  std::string text = "removed " + counted(static_cast<std::int64_t>(removed.size()), "file") +
                     " of older pages past the last one:";
  for (const std::string& name : removed) text += ' ' + shownName(name);
  messages.warn(picture.path, text);
}

// Writes the display file of each page of `pages` (their bytes, from the
// first) beside it, as tavik makes it, and lists them; a page that tavik
// stops on fails the picture, with tavik's explanation.
void writeDisplayFiles(const Picture& picture, const std::vector<std::string>& pages,
                       const PictureSettings& settings, PictureFiles& files, Messages& messages,
                       PictureOutcome& outcome) {
  // Display files that another process made meanwhile under another
  // letter case are written under that spelling.
  settings.tree->readWatchEvents();
  for (std::size_t index = 0; index < pages.size(); ++index) {
    const std::string name = pageFileName(picture.stem, static_cast<int>(index) + 1);
    std::string display;
    try {
      display = displayFileBytes(name, pages[index]);
    } catch (const FatalStop& stop) {
      const auto explained = stopExplanation(stop);
      std::string_view explanation = explained.view();
      explanation.remove_prefix(std::min(explanation.size(), kExplanationPrefix.size()));
      messages.fail(
          pagePath(picture.directory, name),
          "tavik stops with \"" + std::string(stop.message) + "\": " + std::string(explanation));
      return;
    }
    outcome.out +=
        pagePath(picture.directory, files.write(displayFileNameOf(name), display)) + '\n';
    ++outcome.displayFiles;
  }
}

}  // namespace

PictureOutcome preparePicture(const Picture& picture, const PictureSettings& settings) {
  PictureOutcome outcome;
  Messages messages(outcome, settings.quiet);
  if (!picture.failure.empty()) {
    messages.fail(picture.path, picture.failure);
    return outcome;
  }
  if (!picture.passedOver.empty()) {
    messages.warn(picture.path, picture.passedOver);
    return outcome;
  }
  try {
    const Rendering rendering = render(picture, settings, messages);
    // Prepared again, a page of this program would only give itself.
    if (rendering.isAPage) {
      outcome.passedOver = true;
      messages.warn(picture.path, "is a page of this program already: passed over");
      return outcome;
    }
    warnOfTheRendering(picture, rendering, messages, outcome);
    std::string unavailable;
    const TargetTree::Lease held = settings.tree->lease(*picture.folder, unavailable);
    if (!held) {
      messages.fail(picture.path, std::string(kFolderOfItsPages) + unavailable);
      return outcome;
    }
    PictureFiles files(*picture.folder,
                       WriteRules{.features = {.signalsHeld = settings.signalsHeld},
                                  .withheld = withheldFrom(rendering.mode)},
                       settings.writing, outcome);
    const int pages = pageCount(rendering.boardRows);
    const std::vector<std::string> texts =
        writePages(picture, rendering.boardRows, pages, settings, files, outcome);
    removeOlderPages(picture, pages, files, messages);
    if (settings.displayFiles)
      writeDisplayFiles(picture, texts, settings, files, messages, outcome);
  } catch (const FileFailure& failure) {
    messages.fail(failure.path, failure.reason);
  } catch (const RunEnding&) {
    return PictureOutcome{};
  }
  return outcome;
}

}  // namespace tavik
