# targets:
# Sourced by scripts/run (before ui.sh starts the engine): the USB webcam gadget's files. With
# them the engine opens its simulated gadget node and listens for a USB host
# on dev/uvc_host; tests/system/uvc/uvc_host.py is such a host.
mkdir -p "$DEVICE_ROOT/sys/class/video4linux/video2" \
  "$DEVICE_ROOT/sys/kernel/config/usb_gadget/rockchip/functions/uvc.gs6/streaming"
echo "uvc gadget" >"$DEVICE_ROOT/sys/class/video4linux/video2/name"
echo 1 >"$DEVICE_ROOT/sys/kernel/config/usb_gadget/rockchip/functions/uvc.gs6/streaming/bInterfaceNumber"
cat <<EOT
webcam: plug a USB host and keep 30 pictures: python3 $root/tests/system/uvc/uvc_host.py $DEVICE_ROOT/dev/uvc_host mjpeg /tmp/webcam --pictures 30
EOT
