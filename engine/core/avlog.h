// avPrintf and its log gate: the engine prints debug lines only while
// "/tmp/log_file" exists and starts with '0'. A gate thread re-reads the file
// every 2 s, so printing can be switched on and off on a running device.
#pragma once

// Prints "[hh:mm:ss] " (local time) and the formatted text to standard output
// while the gate is open; nothing while it is closed (the state at load).
void avPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Starts the gate thread (nothing when it runs already).
void log_init(void);
// Stops the gate thread (its wait is cut short) and waits for it to end; the
// gate keeps its last state.
void log_uninit(void);
// 0 (print) when the gate file opens and its first byte is '0', else 1 (quiet).
int log_gate_read_file(void);
// One pass of the gate thread: reads the gate file into the gate.
void* log_gate_monitor_process(void* arg);
