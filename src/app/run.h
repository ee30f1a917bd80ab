#pragma once
// Run control: the command text, the argument check and usage text, the phases
// of one conversion in their fixed order, and the end of a run that stopped.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/exit_status.h"
#include "console/console.h"
#include "stops/fatal_stop.h"
#include "text/text_files.h"

namespace tavik {

class Terminal;

// The name as the user typed it: the arguments joined with one blank between
// each pair, leading blanks skipped, cut at the first CR or NUL.
std::string typedName(int argc, const char* const* argv);

// What a lone "--help" or "--version", which can name no picture, asks
// for: the usage text or the version line, for standard output and exit
// status 0. Empty for every other command line, which is a name.
std::optional<std::string> answerToALoneOption(int argc, const char* const* argv);

// The typed name with letters a-z in upper case. Never split again.
std::string commandText(std::string_view typedName);

// Whether the last four characters of `commandText` are ".ANS".
bool passesArgumentCheck(std::string_view commandText);

// The display file in the directory where the picture was found: the
// directory part of `picturePath`, the path by which the picture was opened,
// then the last component of `displayName`.
std::string displayFileBeside(std::string_view picturePath, std::string_view displayName);

// Takes one line, without its line end, for standard error.
using DiagnosticLines = std::function<void(std::string_view line)>;

// Writes each line with Terminal::writeDiagnostic, the first on a line of its
// own below the picture; `terminal` must outlive it.
DiagnosticLines onStandardError(Terminal& terminal);

// One run on the name as typed: the usage text (exit 2) when its command text
// does not name a ".ANS" file; otherwise the conversion to "EDIT1.TMP" and
// the display file, ending with "Done." (exit 0), after which each line of
// displayWarnings goes to `warn`, when one is given. Failures stop the run
// with FatalStop.
int runTavik(std::string_view typedName, Console& console, TextFiles& files,
             const DiagnosticLines& warn = {});

// The end of a stopped run: the terminal brought up to date, the fatal report on
// standard output and its explanation on standard error, every file closed,
// the key prompt when the user is at a terminal. Returns the exit status, 1.
int endWithReport(const FatalStop& stop, Terminal& terminal, TextFiles& files);

}  // namespace tavik
