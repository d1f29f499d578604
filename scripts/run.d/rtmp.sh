# targets:
# Sourced by scripts/run (before ui.sh): a local RTMP server, nginx with its
# RTMP module on a loopback port, recording what it receives under the device
# root; the stream URL file names it, and so does the stream list the ONAIR
# key hands the engine.
rtmp_port=${KV_RTMP_PORT:-1935}
rtmp_dir="$DEVICE_ROOT/rtmp"
mkdir -p "$rtmp_dir/rec" "$rtmp_dir/logs"
cat >"$rtmp_dir/nginx.conf" <<EOT
load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;
daemon off;
master_process off;
worker_processes 1;
pid $rtmp_dir/nginx.pid;
error_log $rtmp_dir/logs/error.log info;
events { worker_connections 64; }
rtmp { access_log $rtmp_dir/logs/access.log;
  server { listen 127.0.0.1:$rtmp_port; max_message 16M;
  application live { live on; record all; record_unique off; record_path $rtmp_dir/rec; } } }
EOT
"${detached[@]}" nginx -p "$rtmp_dir" -e "$rtmp_dir/logs/error.log" -c "$rtmp_dir/nginx.conf" >"$rtmp_dir/logs/nginx.out" 2>&1 &
rtmp_pid=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$rtmp_port") 2>/dev/null && break
  kill -0 "$rtmp_pid" 2>/dev/null || break
  sleep 0.1
done
rtmp_url="rtmp://127.0.0.1:$rtmp_port/live/programme"
mkdir -p "$DEVICE_ROOT/usr/bin"
echo "$rtmp_url" >"$DEVICE_ROOT/usr/bin/rtmp.ini"
printf '[General]\nuseStreamConfig=%s\n' "$rtmp_url" >>"$DEVICE_ROOT/usr/sddata/panelcore.ini"
cat <<EOT
rtmp: nginx on 127.0.0.1:$rtmp_port: pid $rtmp_pid, log $rtmp_dir/logs/error.log
rtmp: the stream URL file $DEVICE_ROOT/usr/bin/rtmp.ini names $rtmp_url; nginx records it as $rtmp_dir/rec/programme.flv
EOT
