# targets: hdmichip_sim
# Sourced by scripts/run before controld.sh: under DEVICE_SIM the simulated
# HDMI chips serve the bridge nodes "/dev/gsv0".."/dev/gsv2" and the chips'
# GPIO lines in the device root (inputs 0-3 carry 1080p60).
if [ -n "${DEVICE_SIM:-}" ] && [ -x "$bin/sim/hdmichip/hdmichip_sim" ]; then
  chips_log="$DEVICE_ROOT/hdmichip_sim.log"
  "$bin/sim/hdmichip/hdmichip_sim" "$DEVICE_ROOT" >"$chips_log" 2>&1 &
  chips_pid=$!
  for _ in $(seq 50); do [ -p "$DEVICE_ROOT/dev/hdmichip.ctl" ] && break; sleep 0.1; done
  cat <<EOT
hdmichip: simulated HDMI chips on $DEVICE_ROOT/dev/gsv0..2: pid $chips_pid, log $chips_log
hdmichip: script them through $DEVICE_ROOT/dev/hdmichip.ctl, one command a line, for example
  echo "input 1 2160p60 deep 30" > $DEVICE_ROOT/dev/hdmichip.ctl
  echo "output 0 297" > $DEVICE_ROOT/dev/hdmichip.ctl
  echo "stats $DEVICE_ROOT/hdmichip.stats" > $DEVICE_ROOT/dev/hdmichip.ctl
  echo "outputs $DEVICE_ROOT/hdmichip.outputs" > $DEVICE_ROOT/dev/hdmichip.ctl
  (all commands: sim/hdmichip/hdmichip_sim_main.cpp)
hdmichip: the EDID each input's source read: $DEVICE_ROOT/sim/hdmichip/input<n>.edid (edid-decode reads it)
EOT
fi
