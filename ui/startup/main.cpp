// panelui: the operator program.
#include "startup.h"

int main(int argc, char** argv) {
  StartupDeps deps;
  deps.engine = castkitEngineCalls();
  return runPanelUi(argc, argv, deps);
}
