// Entry points of other daemon modules that the FPGA benchmark calls: the
// settings load and the two main-loop tasks that run on an idle pass after
// the command channels, board links and deferred calls.
#pragma once

int TBar_Task(void);
void Service_Task(void);
