# targets: panelui
# panelui with the UI-process stand-in, in a window on a virtual X display.
# It waits for the HDMI output first (the stored start-up time + 11 seconds
# when no engine reports the output connected).
# The logo the multiview shows until its first picture, drawn at build time.
mkdir -p "$DEVICE_ROOT/etc/bg_default"
cp "$bin/ui/pictures/pic/kova_logo.png" "$DEVICE_ROOT/etc/bg_default/kova_logo.png"
ui_display=":${PANELUI_DISPLAY:-71}"
Xvfb "$ui_display" -screen 0 1920x1080x24 -nolisten tcp &
sleep 1
DISPLAY="$ui_display" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software "$bin/ui/panelui" &
echo "panelui: window on X display $ui_display (touch: DISPLAY=$ui_display xdotool mousemove X Y click 1)" \
  "(picture: ffmpeg -f x11grab -video_size 1920x1080 -i $ui_display -frames:v 1 panelui.png)"
