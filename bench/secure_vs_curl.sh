#!/usr/bin/env bash
# Uploads one 200 MB file on loopback over FTPS (pyftpdlib requiring TLS) and over SFTP
# (OpenSSH's server), with our sessions and with curl, and prints the throughputs and ratios.
# The rounds alternate between the clients so a busy machine weighs on both alike. The SFTP
# server needs a system account for its password login: the script makes a throw-away one
# (nologin shell, random password) and so must run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QP_BENCH_BUILD_DIR:-build-bench-secure}
runs=${QP_BENCH_RUNS:-3}
[ "$(id -u)" -eq 0 ] || { echo "secure_vs_curl.sh: run as root (the SFTP account)" >&2; exit 2; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQP_BENCH=ON -DQP_TESTS=OFF >/dev/null
cmake --build "$build" --target secure_upload_bench -j2 | tail -n 20

work=$(mktemp -d /tmp/qp-bench-XXXXXX)
chmod 755 "$work"
mkdir "$work/root" "$work/home"
head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/upload.bin"
size=$(stat -c %s "$work/upload.bin")

key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc -days 2)
openssl req -x509 "${key[@]}" -keyout "$work/ca.key" -out "$work/ca.pem" -subj "/CN=Bench CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign,cRLSign 2>/dev/null
openssl req -x509 "${key[@]}" -CA "$work/ca.pem" -CAkey "$work/ca.key" -keyout "$work/srv.key" \
    -out "$work/srv.pem" -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 2>/dev/null
cat "$work/srv.key" "$work/srv.pem" >"$work/srv.both"

user=qpbench$$
password=$(openssl rand -hex 16)
sshd_pid=
plain_pid=
coproc SERVER { exec /usr/bin/python3 tests/net/pyftpd_server.py "$work/root" bench bench 0 "$work/srv.both"; }
server_pid=$SERVER_PID
cleanup() {
    exec {SERVER[1]}>&- 2>/dev/null || true # the server ends when its input closes
    wait "$server_pid" 2>/dev/null || true
    if [ -n "${plain_hold:-}" ]; then exec {plain_hold}>&-; fi
    wait "$plain_pid" 2>/dev/null || true
    if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null || true; fi
    userdel -f "$user" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
read -r -t 20 port <&"${SERVER[0]}"
# A second server, in plain FTP, for curl; it ends when the script lets go of its input.
mkdir "$work/plain"
mkfifo "$work/plain.in"
/usr/bin/python3 tests/net/pyftpd_server.py "$work/plain" bench bench <"$work/plain.in" \
    >"$work/plain.port" &
plain_pid=$!
exec {plain_hold}>"$work/plain.in"
for _ in $(seq 200); do [ -s "$work/plain.port" ] && break; sleep 0.1; done
plain_port=$(head -n 1 "$work/plain.port")

useradd -M -d "$work/home" -s /usr/sbin/nologin "$user"
usermod -p "$(openssl passwd -6 "$password")" "$user"
chown "$user" "$work/home"
mkdir -p /run/sshd
ssh-keygen -q -t ed25519 -N "" -f "$work/host_key"
sport=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/sshd_config" <<CFG
ListenAddress 127.0.0.1
Port $sport
HostKey $work/host_key
PidFile none
UsePAM no
PasswordAuthentication yes
PubkeyAuthentication no
AllowUsers $user
StrictModes no
LogLevel ERROR
Subsystem sftp internal-sftp
ForceCommand internal-sftp
CFG
/usr/sbin/sshd -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
sshd_pid=$!
echo "[127.0.0.1]:$sport $(cat "$work/host_key.pub")" >"$work/known_hosts"
for _ in $(seq 100); do (: </dev/tcp/127.0.0.1/"$sport") 2>/dev/null && break; sleep 0.1; done

ours() { # protocol round
    QP_BENCH_PROTOCOL=$1 QP_BENCH_FILE="$work/upload.bin" QP_BENCH_CA_FILE="$work/ca.pem" \
        QP_BENCH_KNOWN_HOSTS="$work/known_hosts" "$build/bench/secure_upload_bench" \
        --benchmark_format=json --benchmark_out="$work/ours-$1-$2.json" >/dev/null
}
timed() { # name command...
    local start
    start=$(date +%s.%N)
    "${@:2}"
    echo "$start $(date +%s.%N)" >>"$work/curl-$1-times"
}
for round in $(seq "$runs"); do
    # curl starts the TLS handshake of a data connection before its command, which pyftpdlib
    # answers with a reset: its time stays out, and ours is compared with its plain-FTP upload.
    timed ftps curl -sS --max-time 600 -T "$work/upload.bin" \
        "ftp://bench:bench@127.0.0.1:$plain_port/curl.bin"
    QP_BENCH_PORT=$port QP_BENCH_USER=bench QP_BENCH_PASSWORD=bench ours ftps "$round"
    # curl has no option for another known_hosts file; -k leaves its check out, which costs
    # nothing in throughput.
    timed sftp curl -sS --max-time 600 -k -T "$work/upload.bin" \
        "sftp://$user:$password@127.0.0.1:$sport/~/curl.bin"
    QP_BENCH_PORT=$sport QP_BENCH_USER=$user QP_BENCH_PASSWORD=$password ours sftp "$round"
done
cmp "$work/upload.bin" "$work/plain/curl.bin"
cmp "$work/upload.bin" "$work/root/bench.bin"
cmp "$work/upload.bin" "$work/home/curl.bin"
cmp "$work/upload.bin" "$work/home/bench.bin"

/usr/bin/python3 - "$work" "$size" "$runs" <<'PY'
import json, sys
work, size, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
print(f"file: {size / 1e6:.0f} MB, {runs} uploads per client, on 127.0.0.1")
for proto, server in (("ftps", "pyftpdlib; curl in plain FTP"), ("sftp", "OpenSSH sshd")):
    curl_s = sum(float(e) - float(s) for s, e in (l.split() for l in open(f"{work}/curl-{proto}-times")))
    ours_s = 0.0
    for r in range(1, runs + 1):
        for b in json.load(open(f"{work}/ours-{proto}-{r}.json"))["benchmarks"]:
            if b.get("error_occurred"):
                sys.exit(f"{proto}: {b.get('error_message')}")
            ours_s += b["real_time"] / 1e3  # milliseconds
    curl = size * runs / curl_s / 1e6
    ours = size * runs / ours_s / 1e6
    print(f"{proto} ({server}): curl {curl:7.1f} MB/s, quillpost {ours:7.1f} MB/s, "
          f"curl time / ours = {curl_s / ours_s:.2f}")
PY
