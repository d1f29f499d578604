# targets: controld
# Sourced by scripts/run: starts controld on the simulated board in the device
# root, with serial port 0 on a pseudo-terminal at its device path.
controld_log="$DEVICE_ROOT/controld.log"
# Serial port 0: the daemon opens $DEVICE_ROOT/dev/ttyS8. The simulated
# boards (boards.sh) own it when they run; otherwise a bare pseudo-terminal
# whose other side is $DEVICE_ROOT/dev/panel0.
serial0_side="simulated front panel (see boards:)"
if [ ! -e "$DEVICE_ROOT/dev/ttyS8" ]; then
  "${detached[@]}" socat pty,raw,echo=0,link="$DEVICE_ROOT/dev/ttyS8" pty,raw,echo=0,link="$DEVICE_ROOT/dev/panel0" &
  for _ in 1 2 3 4 5 6 7 8 9 10; do [ -e "$DEVICE_ROOT/dev/ttyS8" ] && break; sleep 0.1; done
  serial0_side="$DEVICE_ROOT/dev/panel0"
fi
# A firmware update hands the FPGA's flash to the processor with insmod and
# two GPIO lines; on the simulated board a stand-in insmod records the request
# and the flash is the file $DEVICE_ROOT/dev/mtd0.
mkdir -p "$DEVICE_ROOT/sim-bin" "$DEVICE_ROOT"/sys/class/gpio/gpio{106,154}
printf '#!/bin/sh\nprintf "insmod %%s\\n" "$*" >> "$DEVICE_ROOT/insmod.log"\n' >"$DEVICE_ROOT/sim-bin/insmod"
chmod +x "$DEVICE_ROOT/sim-bin/insmod"
"${detached[@]}" PATH="$DEVICE_ROOT/sim-bin:$PATH" "$bin/daemon/core/controld" >"$controld_log" 2>&1 &
cat <<EOT
controld: pid $!, log $controld_log
controld: text command frames to UDP port 1000 (127.0.0.1:1000), for example
  python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.settimeout(2); s.sendto(b"<T0001a218000000bb>", ("127.0.0.1", 1000)); print(s.recv(64))'
  or: cd $root/tests/system/controld && python3 -c 'from kova_peer import *; print(Peer().ask(request(0, 1, 0xA2, 24)))'
controld: notifications and reply copies go to 127.0.0.1:1001 and 127.0.0.1:1002
controld: serial port 0, front-panel side: $serial0_side
controld: FPGA configuration flash (simulated): $DEVICE_ROOT/dev/mtd0, made by the first FPGA update
EOT
# panelui (ui.sh) sends its start-up requests at once; a layer refreshed
# before its input is measured is switched off in the settings, so the
# programme would stay black. Start the rest once power-on has put an input
# on the simulated FPGA's layers.
if [ -n "${DEVICE_SIM:-}" ]; then
  for _ in $(seq 600); do
    grep -q '^layer [0-9]* 1 ' "$DEVICE_ROOT/tmp/fpga_sim.state" 2>/dev/null && break
    sleep 0.1
  done
  if grep -q '^layer [0-9]* 1 ' "$DEVICE_ROOT/tmp/fpga_sim.state" 2>/dev/null; then
    echo "controld: powered on, inputs on the programme and preset layers"
  else
    echo "controld: no input on the layers after 60 s (see $controld_log)"
  fi
fi
