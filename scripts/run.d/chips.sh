# targets: controld
# Sourced by scripts/run before controld.sh: under DEVICE_SIM controld hosts
# the simulated HDMI chips itself (DEVICE_SIM_HDMICHIP), reached through the
# same bridge port as the kernel's nodes (inputs 0-3 carry 1080p60). The
# program sim/hdmichip/hdmichip_sim serves the same chips on socket nodes
# instead, for tests of the wire.
if [ -n "${DEVICE_SIM:-}" ]; then
  export DEVICE_SIM_HDMICHIP=1
  cat <<EOT
hdmichip: simulated HDMI chips inside controld (see controld:), flagged requests in its log
hdmichip: script them through $DEVICE_ROOT/dev/hdmichip.ctl once controld runs, one command a line, for example
  echo "input 1 2160p60 deep 30" > $DEVICE_ROOT/dev/hdmichip.ctl
  echo "output 0 297" > $DEVICE_ROOT/dev/hdmichip.ctl
  echo "stats $DEVICE_ROOT/hdmichip.stats" > $DEVICE_ROOT/dev/hdmichip.ctl
  echo "outputs $DEVICE_ROOT/hdmichip.outputs" > $DEVICE_ROOT/dev/hdmichip.ctl
  (all commands: sim/hdmichip/hdmichip_sim_main.cpp)
hdmichip: the EDID each input's source read: $DEVICE_ROOT/sim/hdmichip/input<n>.edid (edid-decode reads it)
EOT
fi
