// The program's entry: one argument, the name of a ".ANS" picture, or a lone
// --help or --version.

#include <new>
#include <optional>
#include <string>

#include "app/memory_reserve.h"
#include "app/run.h"
#include "app/terminal.h"
#include "common/standard_descriptors.h"
#include "console/console.h"
#include "stops/fatal_stop.h"
#include "stops/stop_sites.h"
#include "text/text_files.h"

int main(int argc, char** argv) {
  using namespace tavik;
  openClosedStandardDescriptors();
  const MemoryReserve reserve;
  Terminal terminal;  // restores the terminal when destroyed
  Console console = terminal.console();
  TextFiles files;
  files.setStandardOutput(1);
  // Without memory even to report on the way, the report is made at once.
  if (!reserve.held()) {
    return endWithReport(FatalStop{kOutOfStringSpace, kSettingMemoryAside}, terminal, files);
  }
  try {
    if (const std::optional<std::string> answer = answerToALoneOption(argc, argv)) {
      terminal.writeAsIs(*answer);
      return kExitDone;
    }
    return runTavik(typedName(argc, argv), console, files, onStandardError(terminal));
  } catch (const FatalStop& stop) {
    return endWithReport(stop, terminal, files);
  } catch (const std::bad_alloc&) {
    return endWithReport(FatalStop{kOutOfStringSpace, kRunningOutOfMemory}, terminal, files);
  }
}
