// Entry points of other daemon modules that the FPGA benchmark calls: the
// settings load and the service task that runs on an idle pass after
// the command channels, board links and deferred calls.
#pragma once

void Service_Task(void);
