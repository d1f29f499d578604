// panelui: the operator program.
#include <cstdio>

#include "startup.h"

int main(int argc, char** argv) {
  // Its standard output is a log file: each line goes out whole as it is
  // written, so that a stop by a signal (a SIGTERM, a crash) loses none of
  // the lines that tell what came before.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  StartupDeps deps;
  deps.engine = castkitEngineCalls();
  return runPanelUi(argc, argv, deps);
}
