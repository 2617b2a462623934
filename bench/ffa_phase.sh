#!/usr/bin/env bash
# The FFA phase against nginx on loopback: 10,000 distinct addresses 127.0.X.Y, the real
# submission run against a bare libcurl loop in the same process; then the run's CPU use
# while a server takes 200 ms to answer.
set -euo pipefail
build=${1:?usage: ffa_phase.sh BUILD_DIR}
requests=${FFA_REQUESTS:-10000}
port=${FFA_PORT:-18480}
nginx=/usr/sbin/nginx

work=$(mktemp -d)
nginx_pid=
cleanup() {
  if [[ -n "$nginx_pid" ]]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# nginx must hear every 127.0.X.Y, so it listens on the wildcard address and turns away
# everything that is not loopback.
mkdir -p "$work/logs"
cat >"$work/nginx.conf" <<CONF
daemon off;
user root;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/logs/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  server {
    listen $port reuseport backlog=4096;
    allow 127.0.0.0/8;
    deny all;
    location / { return 200 "ok\n"; }
  }
}
CONF
"$nginx" -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done

python3 - "$requests" "$port" >"$work/lot.vl" <<'PY'
import sys
count, port = int(sys.argv[1]), int(sys.argv[2])
for i in range(count):
    sys.stdout.write(f"http://127.0.{i // 250 + 1}.{i % 250 + 1}:{port}/ffa/{i}/links.cgi\r\n")
PY

QT_QPA_PLATFORM=offscreen "$build/bench/ffa_phase" "$work/lot.vl"
QT_QPA_PLATFORM=offscreen "$build/bench/ffa_phase" --slow-server 200 25
