// Engine start-up and shut-down behind castkit_init and castkit_uninit: the
// hardware-version probe, the crash handler, and the fixed order in which the
// base threads and the modules start and stop.
#pragma once

// Probes "/sys/class/gpio/gpio40/value": a first byte '1' makes the hardware
// version 1; anything else (or no file) leaves it as it was (0 at load).
void kovavesk_read_hw_version(void);
int kovavesk_get_hw_version(void);

// Start and stop the modules in their fixed order, ignoring their results.
void kovavesk_ctrl_all_init(void);
void kovavesk_ctrl_all_uninit(void);

// The SIGPIPE handler: does nothing, so a write to a closed pipe or socket
// fails with EPIPE instead of ending the process.
void handle_pipe(int signo);

// Memory-report thread body: while its run flag is set, runs "date && free"
// on the second pass and every 60 passes after, one pass a second. Nothing
// starts it or sets the flag; castkit_uninit clears it.
void* print_free_msg(void* arg);

// One named step of the start or stop sequence.
struct EngineStep {
  const char* name;
  void (*run)(void);
};

// The sequences castkit_init and castkit_uninit run. Tests replace them to
// watch the order without starting the real modules.
struct EngineSteps {
  EngineStep base_start[2];     // USB-disk monitor, log gate
  EngineStep modules_start[7];  // kovavesk_ctrl_all_init
  // What the caller started beside the modules, each stopped before the
  // modules it feeds or shows on: the recorder, NDI sending, receiving and
  // the finder kept for it, the USB camera, the still picture, the song and
  // the web page. The exports start these also while the engine is not
  // running: the stop at exit then runs this sequence alone.
  EngineStep sources_stop[8];
  EngineStep modules_stop[6];  // kovavesk_ctrl_all_uninit
  EngineStep base_stop[3];     // log gate, USB-disk monitor, web-server load monitor
};

EngineSteps engine_default_steps(void);
EngineSteps& engine_steps(void);  // the live sequences

// Registers the engine's stop at exit once more. A library opened after the
// engine started (an engine module and what it links) has its file-level
// objects destroyed before exit handlers registered earlier run: the stop is
// registered again after each one opens (and once WebKit has made its own,
// when it first draws), so that it runs first. The first to run stops; the
// others return at once.
void engine_register_stop_at_exit(void);
