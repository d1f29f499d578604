# targets: panelui
# panelui with the UI-process stand-in, in a window on a virtual X display;
# the engine it loads runs the programme capture, encoder, recorder and RTMP
# pusher on the simulated board. It waits for the HDMI output first (the
# stored start-up time + 11 seconds when no engine reports it connected).
# The logo the multiview shows until its first picture, drawn at build time.
mkdir -p "$DEVICE_ROOT/etc/bg_default"
cp "$bin/ui/pictures/pic/kova_logo.png" "$DEVICE_ROOT/etc/bg_default/kova_logo.png"
# The files the first eight sound pads are delivered with (made at build time).
mkdir -p "$DEVICE_ROOT/usr/sddata/material/4"
cp "$bin"/platform/panelcore/effects/*.mp3 "$DEVICE_ROOT/usr/sddata/material/4/"
# The capture set-up tools only configure the real capture bridge: quiet
# stand-ins that log what they were asked.
for tool in media-ctl v4l2-ctl; do
  printf '#!/bin/sh\necho "%s $*" >>"$DEVICE_ROOT/capture-tools.log"\n' "$tool" >"$sim_bin/$tool"
  chmod +x "$sim_bin/$tool"
done
# The virtual display (scripts/xvfb); it writes its number once it listens.
ui_xvfb_fifo="$DEVICE_ROOT/tmp/xvfb.display"
mkfifo "$ui_xvfb_fifo"
"${detached[@]}" "$root/scripts/xvfb" 3 3>"$ui_xvfb_fifo" >"$DEVICE_ROOT/xvfb.log" 2>&1 &
ui_xvfb_pid=$!
read -r ui_display_number <"$ui_xvfb_fifo"
ui_display=":$ui_display_number"
# KV_RUN_PANEL_SETTINGS: more of panelui's stored settings, "key=value" a
# line (deviceForNDI=true: the variant with the NDI output).
[ -z "${KV_RUN_PANEL_SETTINGS:-}" ] || printf '%s\n' "$KV_RUN_PANEL_SETTINGS" >>"$DEVICE_ROOT/usr/sddata/panelcore.ini"
ui_log="$DEVICE_ROOT/panelui.log"
# A sanitized panelui that ends in order leaves through main, where the leak
# check would report what the toolkit keeps to the end (its platform plugin's
# screens and images, D-Bus) as the program's: the check is left out (the
# last setting of ASAN_OPTIONS wins).
"${detached[@]}" DISPLAY="$ui_display" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$bin/ui/panelui" >"$ui_log" 2>&1 &
ui_pid=$!
for _ in $(seq 900); do
  grep -q -- "---obj/objUrl=" "$ui_log" 2>/dev/null && break
  kill -0 "$ui_pid" 2>/dev/null || break
  sleep 0.1
done
cat <<EOT
panelui: pid $ui_pid, log $ui_log, window on X display $ui_display (Xvfb: pid $ui_xvfb_pid)
panelui: touch: DISPLAY=$ui_display xdotool mousemove X Y click 1
panelui: picture of its screen (the multiview with the REC and ON AIR indicators, or the page shown):
  ffmpeg -f x11grab -video_size 1920x1080 -i $ui_display -frames:v 1 panelui.png
EOT
