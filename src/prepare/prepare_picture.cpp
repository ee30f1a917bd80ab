#include "prepare/prepare_picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/conversion.h"
#include "app/run.h"
#include "common/board_codes.h"
#include "common/file_names.h"
#include "prepare/page_names.h"
#include "prepare/pages.h"
#include "prepare/picture_file.h"
#include "services/fatal_stop.h"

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
  std::string& warning() {
    scratch_.clear();
    return quiet_ ? scratch_ : outcome_.err;
  }
  void about(std::string& to, std::string_view file, std::string_view text) {
    to.append(kMessagePrefix).append(shownName(file)).append(": ").append(text).append("\n");
  }
  void warn(std::string_view file, std::string_view text) { about(warning(), file, text); }
  void fail(std::string_view file, std::string_view text) {
    about(outcome_.err, file, text);
    outcome_.failed = true;
  }

 private:
  PictureOutcome& outcome_;
  bool quiet_;
  std::string scratch_;
};

std::string glyphsOf(const PageRow& cells) {
  std::string glyphs;
  for (const CanvasCell& cell : cells) glyphs += static_cast<char>(cell.glyph);
  return glyphs;
}

// One line for each row whose glyphs hold text that boards read as codes.
void warnOfBoardCodes(const Canvas& canvas, const Picture& picture, Messages& messages) {
  for (int row = 1; row <= canvas.rows(); ++row) {
    const std::vector<std::string> codes = boardCodesIn(glyphsOf(boardSafeRow(canvas, row)));
    if (codes.empty()) continue;
    std::string text = "row " + std::to_string(row) + " (" +
                       pageFileName(picture.stem, (row - 1) / kGridRows + 1) + " line " +
                       std::to_string((row - 1) % kGridRows + 1) +
                       ") holds text that boards read as codes:";
    for (const std::string& code : codes) text += ' ' + code;
    messages.warn(picture.path, text);
  }
}

// Makes the run's directory when it is missing, and the folders below it
// down to the picture's. What cannot be made is left to the writing of the
// first page to report, naming it; a link where a folder below the run's
// directory would be is refused, not followed.
void makeDirectories(const Picture& picture, const std::string& runDirectory) {
  if (!runDirectory.empty()) mkdir(runDirectory.c_str(), 0777);
  std::string path = runDirectory;
  std::string_view rest = picture.subdirectory;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    path = pathIn(path, rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (mkdir(path.c_str(), 0777) == 0) continue;
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      throw FileFailure{path, "Is a symbolic link, which is not followed"};
    }
  }
}

// Removes the regular files of the pages of `stem` in `directory` from page
// `first` on, and their display files, as far as they run without a gap.
// Returns the names removed.
std::vector<std::string> removeOlderPages(const std::string& directory, const std::string& stem,
                                          int first) {
  std::vector<std::string> removed;
  for (int page = first;; ++page) {
    const std::string pageName = pageFileName(stem, page);
    bool any = false;
    for (const std::string& name : {pageName, displayFileName(pageName)}) {
      const std::string path = pathIn(directory, name);
      struct stat status {};
      if (lstat(path.c_str(), &status) != 0) continue;
      any = true;
      if (S_ISREG(status.st_mode) && unlink(path.c_str()) == 0) removed.push_back(name);
    }
    if (!any) return removed;
  }
}

}  // namespace

PictureOutcome preparePicture(const Picture& picture, const std::string& runDirectory,
                              const PictureSettings& settings) {
  PictureOutcome outcome;
  Messages messages(outcome, settings.quiet);
  if (!picture.failure.empty()) {
    messages.fail(picture.path, picture.failure);
    return outcome;
  }
  if (!picture.stemTooLong.empty()) {
    messages.warn(picture.path, "its name is too long for the names of pages: they are named " +
                                    pageFileName(picture.stem, 1) + "...");
  }
  if (!picture.stemTaken.empty()) {
    messages.warn(picture.path,
                  "its pages are named " + pageFileName(picture.stem, 1) +
                      "..., since a picture before it in the run takes " +
                      pageFileName(picture.stemTaken, 1) + "... in " +
                      (picture.directory.empty() ? "." : shownName(picture.directory)));
  }
  try {
    const Rendering rendering =
        renderPicture(picture.path, settings.wrap, settings.limits, settings.encoding);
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
    const int pages = pageCount(rendering.canvas);
    warnOfBoardCodes(rendering.canvas, picture, messages);
    if (picture.firstInAnAwkwardDirectory) {
      messages.about(messages.warning(), picture.directory,
                     "tavik cannot take the pages' paths in this directory; convert them from "
                     "within it");
    }
    // Let in, or nothing of the picture is written: the run is ending.
    struct Writing {
      WritingGate* gate;
      bool admitted = gate == nullptr || gate->enter();
      ~Writing() {
        if (gate != nullptr && admitted) gate->leave();
      }
    } writing{settings.writing};
    if (!writing.admitted) return PictureOutcome{};
    makeDirectories(picture, runDirectory);
    std::vector<std::string> paths;
    for (int page = 1; page <= pages; ++page) {
      paths.push_back(pagePath(picture.directory, pageFileName(picture.stem, page)));
    }
    // A page that is the picture is refused before any page is written.
    for (const std::string& path : paths) {
      struct stat status {};
      if (lstat(path.c_str(), &status) == 0 && identityOf(status) == rendering.picture) {
        throw FileFailure{path, "Is the picture being read"};
      }
    }
    for (std::size_t index = 0; index < paths.size(); ++index) {
      const std::string& path = paths[index];
      writeWholeFile(path, pageText(rendering.canvas, static_cast<int>(index) + 1),
                     &rendering.picture);
      ++outcome.pages;
      if (!settings.displayFiles) outcome.out += path + '\n';
    }
    const std::vector<std::string> removed =
        removeOlderPages(picture.directory, picture.stem, pages + 1);
    if (!removed.empty()) {
      std::string text = "removed " + counted(static_cast<std::int64_t>(removed.size()), "file") +
                         " of older pages past the last one:";
      for (const std::string& name : removed) text += ' ' + shownName(name);
      messages.warn(picture.path, text);
    }
    if (!settings.displayFiles) return outcome;
    for (const std::string& page : paths) {
      try {
        const std::string display = convertToDisplayFile(page);
        const std::size_t slash = page.rfind('/');
        const std::size_t displaySlash = display.rfind('/');
        // Listed beside the page as it was listed, under the name it has.
        outcome.out += (slash == std::string::npos ? "" : page.substr(0, slash + 1)) +
                       display.substr(displaySlash == std::string::npos ? 0 : displaySlash + 1) +
                       '\n';
        ++outcome.displayFiles;
      } catch (const FatalStop& stop) {
        const auto explained = stopExplanation(stop);
        std::string_view explanation = explained.view();
        explanation.remove_prefix(std::min(explanation.size(), kExplanationPrefix.size()));
        messages.fail(page, "tavik stops with \"" + std::string(stop.message) +
                                "\": " + std::string(explanation));
        return outcome;
      }
    }
  } catch (const FileFailure& failure) {
    messages.fail(failure.path, failure.reason);
  }
  return outcome;
}

}  // namespace tavik
