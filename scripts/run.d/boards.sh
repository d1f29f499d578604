# targets: board_sim
# Sourced by scripts/run (before controld.sh): under DEVICE_SIM the simulated
# front-panel and audio boards own the pseudo-terminals of serial port 0
# ("/dev/ttyS8") and serial port 1 ("/dev/ttyS3") in the device root.
if [ -n "${DEVICE_SIM:-}" ] && [ -x "$bin/sim/boards/board_sim" ]; then
  boards_log="$DEVICE_ROOT/boards.log"
  "${detached[@]}" "$bin/sim/boards/board_sim" "$DEVICE_ROOT" >"$boards_log" 2>&1 &
  boards_pid=$!
  for _ in $(seq 50); do [ -p "$DEVICE_ROOT/dev/boards.ctl" ] && break; sleep 0.1; done
  cat <<EOT
boards: simulated front panel on serial port 0, audio board on serial port 1: pid $boards_pid, log $boards_log
boards: script them through $DEVICE_ROOT/dev/boards.ctl, one command a line, for example
  echo "panel key 13 1 0" > $DEVICE_ROOT/dev/boards.ctl   (key 13 pressed: notified to 127.0.0.1:1001 and :1002)
  echo "panel tbar 1 512" > $DEVICE_ROOT/dev/boards.ctl   (T-bar report, answered to 0xA2 sub 24)
  echo "audio mic 1" > $DEVICE_ROOT/dev/boards.ctl        (microphone switch: notified to 127.0.0.1:1001)
  echo "audio silent 1" > $DEVICE_ROOT/dev/boards.ctl     (the board stops answering)
  (all commands: sim/boards/board_sim_main.cpp)
EOT
fi
