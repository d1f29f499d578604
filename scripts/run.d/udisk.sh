# targets:
# Sourced by scripts/run (before ui.sh): a simulated USB disk, a folder under
# "/media/udisk" in the device root that the df stand-in on the programs' PATH
# reports as mounted. The disks listed in sim/udisk/mounted (one folder name a
# line) are the ones plugged in: remove a line to pull a disk, add one to
# plug another.
udisk_list="$DEVICE_ROOT/sim/udisk/mounted"
mkdir -p "$DEVICE_ROOT/sim/udisk" "$DEVICE_ROOT/media/udisk/sda1"
echo sda1 >"$udisk_list"
cat >"$sim_bin/df" <<'EOT'
#!/bin/sh
# df stand-in: the simulated USB disks listed in $DEVICE_ROOT/sim/udisk/mounted,
# each a 29G vfat disk, as "df -h" (or "df -T -h" with the type) prints them.
type=
for arg in "$@"; do case "$arg" in -*T*) type=1 ;; esac; done
if [ -n "$type" ]; then
  echo "Filesystem     Type  Size  Used Avail Use% Mounted on"
else
  echo "Filesystem      Size  Used Avail Use% Mounted on"
fi
n=0
while read -r disk; do
  [ -n "$disk" ] || continue
  n=$((n + 1))
  if [ -n "$type" ]; then
    echo "/dev/sd$n      vfat   29G  1.0G   28G   4% $DEVICE_ROOT/media/udisk/$disk"
  else
    echo "/dev/sd$n       29G  1.0G   28G   4% $DEVICE_ROOT/media/udisk/$disk"
  fi
done <"$DEVICE_ROOT/sim/udisk/mounted" 2>/dev/null
EOT
chmod +x "$sim_bin/df"
# The recording folder is named by the hardware version (GPIO 40, board_files.sh).
if [ "$(cat "$DEVICE_ROOT/sys/class/gpio/gpio40/value" 2>/dev/null)" = 1 ]; then record_brand=kova-brel; else record_brand=kova-quarn; fi
record_folder="$DEVICE_ROOT/media/udisk/sda1/$record_brand/record"
cat <<EOT
udisk: simulated USB disk $DEVICE_ROOT/media/udisk/sda1, reported by the df stand-in $sim_bin/df
udisk: recordings appear in $record_folder
udisk: pull it: sed -i /sda1/d $udisk_list; plug another: mkdir $DEVICE_ROOT/media/udisk/sdb1; echo sdb1 >> $udisk_list
EOT
