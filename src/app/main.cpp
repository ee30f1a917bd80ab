// The program's entry: one argument, the name of a ".ANS" picture.

#include "app/run.h"
#include "app/terminal.h"
#include "services/console.h"
#include "services/fatal_stop.h"
#include "services/text_files.h"

int main(int argc, char** argv) {
  using namespace tavik;
  Terminal terminal;  // restores the terminal when destroyed
  Console console = terminal.console();
  TextFiles files;
  try {
    return runTavik(commandText(argc, argv), console, files);
  } catch (const FatalStop& stop) {
    return endWithReport(stop, terminal, files);
  }
}
