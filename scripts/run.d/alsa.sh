# Sourced by scripts/run (before ui.sh): under DEVICE_SIM the device's sound
# cards are simulated cards in the device root. The engine in panelui finds
# "rockchiphdmi" and "rockchiprk356_1" in $DEVICE_ROOT/proc/asound/cards and
# opens "hw:N,0" through the ALSA configuration named by ALSA_CONFIG_PATH.
# targets: alsa_sim_setup kvsim_pcm
if [ -n "${DEVICE_SIM:-}" ] && [ -x "$bin/sim/alsa/alsa_sim_setup" ]; then
  ALSA_CONFIG_PATH=$("$bin/sim/alsa/alsa_sim_setup" "$DEVICE_ROOT")
  export ALSA_CONFIG_PATH
  cat <<EOT
sound: simulated card 0 "rockchiphdmi" (HDMI output), card 1 "rockchiprk356_1" (programme sound, a 1 kHz tone)
sound: events in $DEVICE_ROOT/sim/alsa/card0.log; try
  ALSA_CONFIG_PATH=$ALSA_CONFIG_PATH aplay -D hw:0,0 some.wav
  ALSA_CONFIG_PATH=$ALSA_CONFIG_PATH arecord -D hw:1,0 -f S16_LE -r 48000 -c 2 -d 2 tone.wav
EOT
fi
