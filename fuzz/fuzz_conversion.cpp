// Fuzz target: the whole conversion, in-process, with the fuzzer's bytes as the
// source file "FUZZ.ANS". Whatever the bytes, a run must end with "Done." or with
// one of the report texts; the work file, when written, must hold 23 complete
// rows; the display file must show those rows, trimmed as the writer rules trim
// them, to a reader of codes written apart from the writers; and
// no file may stay open. Then the interpreter, with its fast paths, must leave
// exactly what the plain glyph-at-a-time reference interpreter leaves, from
// several starting points. A broken rule aborts, so libFuzzer keeps the input.
//
// Inputs of odd length run with standard output redirected (print bytes go to a
// stream); the others are drawn by the terminal renderer, on a terminal of 25 by
// 80 or, so that clipping is exercised too, of 20 by 60.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/board_reader.h"
#include "../tests/support/reference_interpreter.h"
#include "ansi/line_scan.h"
#include "ansi/source_file.h"
#include "app/renderer.h"
#include "app/run.h"
#include "bbs/work_file.h"
#include "console/console.h"
#include "screen/screen_model.h"
#include "stops/fatal_stop.h"
#include "text/text_files.h"

namespace {

using namespace tavik;

constexpr char kSourceName[] = "FUZZ.ANS";
constexpr char kDisplayName[] = "FUZZ.BBS";

constexpr std::string_view kReportTexts[] = {
    kIllegalFunctionCall,
    kOverflow,
    kTypeMismatch,
    kOutOfStringSpace,
    kBadFileNameOrNumber,
    kFileNotFound,
    kBadFileMode,
    kFileAlreadyOpen,
    kDiskFull,
    kInputPastEndOfFile,
    kBadFileName,
    kTooManyFiles,
    kPermissionDenied,
    kPathFileAccessError,
    kPathNotFound,
    kStopMessage,
};

void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "broken rule: %s\n", rule);
  std::abort();
}

// Print bytes of a redirected console; only their count is kept.
class CountingByteSink final : public ByteSink {
 public:
  CountingByteSink() : ByteSink(buffer_, sizeof buffer_) {}
  ~CountingByteSink() override { flush(); }
  std::size_t count = 0;

 private:
  void writeOut(std::string_view bytes) override { count += bytes.size(); }
  char buffer_[256];
};

// The directory the runs happen in: made once, entered for each run and left
// again afterwards, so that libFuzzer's own relative paths keep working.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/tavik-fuzz-XXXXXX";
    require(mkdtemp(pattern) != nullptr, "the scratch directory can be made");
    path_ = pattern;
    home_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    here_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    require(home_ >= 0 && here_ >= 0, "the directories can be opened");
  }
  // Runs when the fuzzer exits normally; after a crash the directory stays, with
  // the files of the run that broke.
  ~Scratch() {
    for (const char* name : {kSourceName, kDisplayName, kWorkFileName}) unlinkat(here_, name, 0);
    rmdir(path_.c_str());
  }
  static Scratch& instance() {
    static Scratch scratch;
    return scratch;
  }
  void enter() const { require(fchdir(here_) == 0, "the scratch directory can be entered"); }
  void leave() const { require(fchdir(home_) == 0, "the first directory can be entered again"); }

 private:
  std::string path_;
  int home_ = -1;
  int here_ = -1;
};

int openDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  require(dir != nullptr, "/proc/self/fd can be read");
  int count = 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

std::optional<std::string> readFile(const char* name) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    require(got >= 0, "a written file can be read back");
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

void writeFile(const char* name, const char* data, std::size_t size) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  require(fd >= 0, "a file of the run can be made");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = write(fd, data + done, size - done);
    require(put > 0, "a file of the run can be written");
    done += static_cast<std::size_t>(put);
  }
  close(fd);
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool isColorCodeAt(std::string_view text, std::size_t at) {
  return at + 4 <= text.size() && text[at] == '@' && text[at + 1] == 'X' &&
         isHexDigit(text[at + 2]) && isHexDigit(text[at + 3]);
}

// The places where a work-file line that starts at `start` can end (after its
// CR LF): a code, then 79 glyphs each with an optional code before it, then
// "@X07" CR LF. A glyph may itself be "@" or a line-end byte, so more than one
// reading can fit; all are kept.
std::vector<std::size_t> lineEnds(std::string_view file, std::size_t start) {
  std::vector<std::size_t> here;
  if (isColorCodeAt(file, start)) here.push_back(start + 4);
  for (int column = 1; column <= kGridColumns; ++column) {
    std::vector<std::size_t> next;
    for (const std::size_t at : here) {
      if (at < file.size()) next.push_back(at + 1);
      if (column > 1 && isColorCodeAt(file, at) && at + 4 < file.size()) next.push_back(at + 5);
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    here.swap(next);
  }
  std::vector<std::size_t> ends;
  for (const std::size_t at : here) {
    if (file.substr(at, 6) == "@X07\r\n") ends.push_back(at + 6);
  }
  return ends;
}

// Every way of cutting the work file into its 23 row texts (without CR LF), up
// to a few; none when the file is not 23 complete lines. Forward, the places
// where each line can start; backward from the file's end, the cuts among them.
std::vector<RowTexts> rowReadings(std::string_view file) {
  // starts[row][at]: the places where line `row` can begin and line row + 1 then
  // begins at `at`.
  std::vector<std::map<std::size_t, std::vector<std::size_t>>> starts(kGridRows + 1);
  starts[0][0] = {};
  for (std::size_t row = 0; row < kGridRows; ++row) {
    for (const auto& [start, unused] : starts[row]) {
      for (const std::size_t end : lineEnds(file, start)) starts[row + 1][end].push_back(start);
    }
  }
  std::vector<RowTexts> found;
  if (starts[kGridRows].count(file.size()) == 0) return found;
  RowTexts rows;
  auto walk = [&](auto& self, std::size_t row, std::size_t end) -> void {
    if (row == 0) {
      found.push_back(rows);
      return;
    }
    for (const std::size_t start : starts[row].at(end)) {
      if (found.size() >= 16) return;
      rows[row - 1] = std::string(file.substr(start, end - start - 2));
      self(self, row - 1, start);
    }
  };
  walk(walk, kGridRows, file.size());
  return found;
}

// Whether `display` shows what the work file's `rows` show, as a reader of
// codes apart from the writers sees both (each code a colour): each row the
// same but for blanks that end it, the rows below its last shown as
// untouched.
bool showsTheRowsTrimmed(const RowTexts& rows, const std::string& display) {
  std::string work;
  for (const std::string& row : rows) work += row + "\r\n";
  const ShownRows whole = readDisplayRows(work, SaveAndRestore::kAsColours);
  const ShownRows trimmed = readDisplayRows(display, SaveAndRestore::kAsColours);
  if (trimmed.size() > whole.size()) return false;
  for (std::size_t row = 0; row < whole.size(); ++row) {
    const std::size_t kept = row < trimmed.size() ? trimmed[row].size() : 0;
    if (kept > whole[row].size()) return false;
    for (std::size_t column = 0; column < whole[row].size(); ++column) {
      const ShownCell& cell = whole[row][column];
      if (column < kept) {
        if (!(trimmed[row][column] == cell)) return false;
      } else if (cell.glyph != ' ' || (row >= trimmed.size() && !(cell == ShownCell{}))) {
        return false;
      }
    }
  }
  return true;
}

bool isReportText(std::string_view message) {
  for (const std::string_view text : kReportTexts) {
    if (message == text) return true;
  }
  return false;
}

void checkReport(const FatalStop& stop) {
  const std::string report(fatalReport(stop).view());
  const std::string lead = std::string(stop.message == kStopMessage ? "\r\n\r\n" : "\r\n") +
                           std::string(stop.message) + " in module MORVENT  at address ";
  require(report.size() == lead.size() + 11 && report.compare(0, lead.size(), lead) == 0,
          "the report has its fixed form");
  const std::string address = report.substr(lead.size(), 9);
  for (std::size_t i = 0; i < address.size(); ++i) {
    require(i == 4 ? address[i] == ':' : isHexDigit(address[i]), "the address is XXXX:XXXX");
  }
  require(report.compare(report.size() - 2, 2, "\r\n") == 0, "the report ends with CR LF");
}

// Names the first part of two outcomes that differs, for the fuzzer's log.
const char* firstDifference(const InterpretationOutcome& a, const InterpretationOutcome& b) {
  if (a.stop != b.stop) return "the stop";
  if (a.grid != b.grid) return "the grid";
  if (a.cursorRow != b.cursorRow || a.cursorColumn != b.cursorColumn) return "the cursor";
  if (a.penForeground != b.penForeground || a.penBackground != b.penBackground ||
      a.bold != b.bold || a.blink != b.blink) {
    return "the pen";
  }
  if (a.consoleCells != b.consoleCells) return "the console's cells";
  if (a.events != b.events) return "what the console's sink was told";
  if (a.bytes != b.bytes) return "the redirected stream";
  if (!(a == b)) return "the console's cursor, colours or window";
  return nullptr;
}

// The source file "FUZZ.ANS", holding `bytes`, interpreted by the program and by
// the reference interpreter: both must leave the same outcome.
void checkAgainstReference(std::string_view bytes) {
  const InterpretationSetup setups[] = {
      // redirected, recording, window bottom, cursor, pen
      {true, false, 24, {}, {}},   // standard output on a file
      {false, true, 24, {}, {}},   // on the console, each change recorded
      {false, false, 24, {}, {}},  // on the console, shown nowhere
      {false, true, 23, {}, {}},   // in the grid's window
      {true, false, 23, {}, {}},   // the same, redirected
  };
  for (const InterpretationSetup& setup : setups) {
    const InterpretationOutcome program = interpretFrom(setup, [](auto& model, auto& console) {
      TextFiles files;
      interpretSourceFile({kSourceName, kSourceName}, model, console, files);
    });
    const InterpretationOutcome reference = interpretFrom(
        setup, [&](auto& model, auto& console) { reference::interpret(bytes, model, console); });
    if (const char* difference = firstDifference(program, reference)) {
      std::fprintf(stderr, "differs from the reference (redirected %d, recording %d): %s\n",
                   setup.redirected, setup.recording, difference);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scratch& scratch = Scratch::instance();
  scratch.enter();
  // Longer files than any run writes stand where the work file and the display
  // file go: a run that writes them must leave nothing of these behind.
  static const std::string stale = std::string(12000, 'Z') + "\r\n";
  writeFile(kWorkFileName, stale.data(), stale.size());
  writeFile(kDisplayName, stale.data(), stale.size());
  writeFile(kSourceName, reinterpret_cast<const char*>(data), size);

  const int descriptorsBefore = openDescriptors();
  bool done = false;
  {
    CountingByteSink stream;
    CountingByteSink terminal;
    Renderer renderer(terminal, size % 4 == 2 ? 20 : 25, size % 4 == 2 ? 60 : 80);
    Console shown(renderer);
    Console redirected(stream);
    Console& console = size % 2 == 1 ? redirected : shown;
    TextFiles files;
    try {
      require(runTavik(kSourceName, console, files) == kExitDone, "a finished run is Done");
      done = true;
    } catch (const FatalStop& stop) {
      require(isReportText(stop.message), "a stop names one of the report texts");
      checkReport(stop);
      files.closeAllFilesQuietly();
    }
    // What the terminal does at the end of a run, and what a signal would send.
    require(renderer.restoreSequence().size() < 4096, "the restore bytes are few");
    renderer.release();
    for (int number = 1; number <= 255; ++number) {
      require(!files.isOpen(number), "no file number stays open");
    }
    require(openDescriptors() == descriptorsBefore, "no file descriptor stays open");
  }

  std::optional<std::string> work = readFile(kWorkFileName);
  std::optional<std::string> display = readFile(kDisplayName);
  require(work && display, "nothing removes the work file or the display file");
  if (*work == stale) work.reset();
  if (*display == stale) display.reset();
  if (done) require(work && display, "a finished run writes both files");
  if (work) {
    const std::vector<RowTexts> readings = rowReadings(*work);
    require(!readings.empty(), "the work file holds 23 complete rows");
    if (display) {
      bool matches = false;
      for (const RowTexts& rows : readings)
        matches = matches || showsTheRowsTrimmed(rows, *display);
      require(matches, "the display file is made from the work file's rows");
    }
  } else {
    require(!display, "no display file is written without a work file");
  }
  checkAgainstReference(std::string_view(reinterpret_cast<const char*>(data), size));
  scratch.leave();
  return 0;
}
