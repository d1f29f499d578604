// controld's start-up, its polled main loop, the device mutex and the HDMI
// chip monitor thread.
#pragma once

void System_Init(void);
// One pass: commands, board links, deferred calls, then (unless a firmware
// upload is active, which shortens the pass to 1 ms) keys, T-bar, services
// and a 5 ms sleep.
void MainLoop_Pass(void);

// The steps of a pass and the upload test, as one table so that tests can
// watch them; by default the real tasks.
struct MainLoopTasks {
  void (*commands)(void);
  void (*board_links)(void);
  void (*deferred_calls)(void);
  bool (*upload_active)(void);
  void (*keys)(void);
  void (*tbar)(void);
  void (*services)(void);
};
void MainLoop_SetTasks(const MainLoopTasks* tasks);  // nullptr: the real tasks

// The device mutex brackets one whole FPGA memory upload or one chip poll step.
void Device_Lock(void);
void Device_Unlock(void);

// The monitor thread: one chip poll step under the device mutex, 500 us apart,
// idling while a firmware upload is active.
void HdmiMonitor_Start(void);    // input states, chip start, the thread
void HdmiMonitor_Restart(void);  // stops the running thread between steps, then starts anew
bool HdmiMonitor_IsRunning(void);
void HdmiMonitor_Stop(void);     // between steps, and joined; for an orderly end (tests)
