# targets: controld
# Sourced by scripts/run (before controld.sh): what the board's kernel shows
# as files, laid out under the device root for controld to read and write
# directly: the GPIO lines that give the main-board and audio-board versions,
# the processor temperature, the fan's PWM output, and the vendor storage
# node (the simulator keeps its items in it) holding a serial number.
mkdir -p "$DEVICE_ROOT/sys/class/gpio/gpio40" "$DEVICE_ROOT/sys/class/gpio/gpio39" \
  "$DEVICE_ROOT/sys/class/thermal/thermal_zone0" "$DEVICE_ROOT/sys/class/hwmon/hwmon0" "$DEVICE_ROOT/dev"
echo 1 >"$DEVICE_ROOT/sys/class/gpio/gpio40/value"
echo 0 >"$DEVICE_ROOT/sys/class/gpio/gpio39/value"
echo 48000 >"$DEVICE_ROOT/sys/class/thermal/thermal_zone0/temp"
echo 255 >"$DEVICE_ROOT/sys/class/hwmon/hwmon0/pwm1"
# Item 1, the serial number: id and length (16 bits each, little-endian), then its bytes.
printf '\001\000\022\000KQ0000000000000001' >"$DEVICE_ROOT/dev/vendor_storage"
cat <<EOT
board files: versions in $DEVICE_ROOT/sys/class/gpio/gpio40/value (main board) and gpio39/value (audio board),
  temperature in $DEVICE_ROOT/sys/class/thermal/thermal_zone0/temp (millidegrees: write another value to move the fan),
  fan PWM in $DEVICE_ROOT/sys/class/hwmon/hwmon0/pwm1 (255 off, 0 full), serial number in $DEVICE_ROOT/dev/vendor_storage
EOT
# Kernel files the programs write: the capture bridge's reset, the HDMI
# output connector's status, the page-cache flush.
mkdir -p "$DEVICE_ROOT/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d" "$DEVICE_ROOT/sys/class/drm/card0-HDMI-A-1" \
  "$DEVICE_ROOT/proc/sys/vm"
: >"$DEVICE_ROOT/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset"
echo connected >"$DEVICE_ROOT/sys/class/drm/card0-HDMI-A-1/status"
: >"$DEVICE_ROOT/proc/sys/vm/drop_caches"
