# targets: castkit
# Sourced by scripts/run: the processor's HDMI output's DRM card node (what
# the engine itself plays out: black unless a local source plays, not the
# multiview). The engine's simulated card opens only while this file exists;
# touch card0.dump beside it to get the frame on screen as card0.png.
mkdir -p "$DEVICE_ROOT/dev/dri"
: >"$DEVICE_ROOT/dev/dri/card0"
cat <<EOT
hdmi output: simulated card $DEVICE_ROOT/dev/dri/card0 (the processor's own output, black unless a local source plays); touch $DEVICE_ROOT/dev/dri/card0.dump for $DEVICE_ROOT/dev/dri/card0.png
EOT
