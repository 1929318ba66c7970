#!/usr/bin/env bash
# Uploads one 200 MB file on loopback over FTPS (vsftpd, TLS required on the login and the data,
# with the session reuse it asks for) and over SFTP (OpenSSH's server), with `quillpost-cli
# publish` and with curl, each timed as a whole process, and prints the throughputs and ratios.
# The rounds alternate between the clients so a busy machine weighs on both alike. Both servers
# log in a throw-away system account (nologin shell, random password), so the script runs as
# root; it installs nothing: vsftpd comes from `apt-get install vsftpd`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${QP_BENCH_BUILD_DIR:-build-bench-secure}
runs=${QP_BENCH_RUNS:-3}
[ "$(id -u)" -eq 0 ] || { echo "secure_vs_curl.sh: run as root (the test account)" >&2; exit 2; }
for tool in /usr/sbin/vsftpd /usr/sbin/sshd curl openssl; do
    command -v "$tool" >/dev/null || { echo "secure_vs_curl.sh: $tool is missing" >&2; exit 2; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQP_TESTS=OFF >/dev/null
cmake --build "$build" --target quillpost-cli -j2 | tail -n 20
cli="$root/$build/src/cli/quillpost-cli"

work=$(mktemp -d /tmp/qp-bench-XXXXXX)
chmod 755 "$work"
mkdir "$work/home" "$work/qphome" "$work/qphome/.ssh"
head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/upload.bin"
size=$(stat -c %s "$work/upload.bin")

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc -days 2 \
    -keyout "$work/srv.key" -out "$work/srv.pem" -subj /CN=localhost \
    -addext subjectAltName=IP:127.0.0.1 2>/dev/null
fingerprint=$(openssl x509 -in "$work/srv.pem" -noout -fingerprint -sha256 | cut -d= -f2)

user=qpbench$$
password=$(openssl rand -hex 16)
vsftpd_pid=
sshd_pid=
cleanup() {
    if [ -n "$vsftpd_pid" ]; then kill "$vsftpd_pid" 2>/dev/null || true; fi
    if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    userdel -f "$user" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
useradd -M -d "$work/home" -s /usr/sbin/nologin "$user"
usermod -p "$(openssl passwd -6 "$password")" "$user"
chown "$user" "$work/home"

free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
wait_port() {
    for _ in $(seq 100); do (: </dev/tcp/127.0.0.1/"$1") 2>/dev/null && return; sleep 0.1; done
    echo "secure_vs_curl.sh: no server on port $1" >&2
    exit 1
}

# vsftpd: the PAM service named here has no file, so the system's default rules check the
# password without asking for a login shell.
fport=$(free_port)
cat >"$work/vsftpd.conf" <<CFG
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$fport
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
chroot_local_user=YES
allow_writeable_chroot=YES
pam_service_name=qp-bench-none
seccomp_sandbox=NO
ssl_enable=YES
rsa_cert_file=$work/srv.pem
rsa_private_key_file=$work/srv.key
force_local_logins_ssl=YES
force_local_data_ssl=YES
require_ssl_reuse=YES
ssl_ciphers=HIGH
xferlog_enable=NO
CFG
/usr/sbin/vsftpd "$work/vsftpd.conf" >"$work/vsftpd.log" 2>&1 &
vsftpd_pid=$!
wait_port "$fport"

mkdir -p /run/sshd
ssh-keygen -q -t ed25519 -N "" -f "$work/host_key"
sport=$(free_port)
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
echo "[127.0.0.1]:$sport $(cat "$work/host_key.pub")" >"$work/qphome/.ssh/known_hosts"
wait_port "$sport"

# One project per protocol: the upload is its only enclosure, the RSS file and the project go
# along as the program sends them.
project() { # protocol-number port name
    mkdir -p "$work/$3"
    printf '; Quillpost 0,28,1305,1700\r\n@Title:@\tBench\r\n@Link:@\thttp://example.org/\r\n@Format:@\tRssV2\r\n@Client:@\t127.0.0.1\r\n@Port:@\t%s\r\n@User:@\t%s\r\n@PathFTP:@\t%s/\r\n@MaxFeed:@\t15\r\n@Protocol:@\t%s\r\n\r\n@FeedTitle:@\tUpload\r\n@FeedFile:@\t%s\r\n@FeedFileOnFTP:@\t%s/\r\n@FeedFlag:@\t2\r\n' \
        "$2" "$user" "$3" "$1" "$work/upload.bin" "$3" >"$work/$3/bench.qprj"
}
project 1 "$fport" ftps
project 2 "$sport" sftp

timed() { # name command...
    local start
    start=$(date +%s.%N)
    "${@:2}" >/dev/null
    echo "$start $(date +%s.%N)" >>"$work/$1-times"
}
export QUILLPOST_FTP_PASSWORD=$password
for round in $(seq "$runs"); do
    timed curl-ftps curl -sS --max-time 600 --ssl-reqd --cacert "$work/srv.pem" \
        -T "$work/upload.bin" "ftp://$user:$password@127.0.0.1:$fport/curl-ftps.bin"
    timed ours-ftps "$cli" publish "$work/ftps/bench.qprj" --no-date-check --trust "$fingerprint" \
        --lang english
    # curl has no option for another known_hosts file; -k leaves its check out, which costs
    # nothing in throughput.
    timed curl-sftp curl -sS --max-time 600 -k -T "$work/upload.bin" \
        "sftp://$user:$password@127.0.0.1:$sport/~/curl-sftp.bin"
    HOME="$work/qphome" timed ours-sftp "$cli" publish "$work/sftp/bench.qprj" --no-date-check \
        --lang english
done
for copy in curl-ftps.bin curl-sftp.bin ftps/upload.bin sftp/upload.bin; do
    cmp "$work/upload.bin" "$work/home/$copy"
done

/usr/bin/python3 - "$work" "$size" "$runs" <<'PY'
import sys
work, size, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def seconds(name):
    return sum(float(e) - float(s) for s, e in (l.split() for l in open(f"{work}/{name}-times")))
print(f"file: {size / 1e6:.0f} MB, {runs} uploads per client, whole processes, on 127.0.0.1")
for proto, server in (("ftps", "vsftpd"), ("sftp", "OpenSSH sshd")):
    curl_s, ours_s = seconds(f"curl-{proto}"), seconds(f"ours-{proto}")
    print(f"{proto} ({server}): curl {size * runs / curl_s / 1e6:7.1f} MB/s, "
          f"quillpost-cli {size * runs / ours_s / 1e6:7.1f} MB/s, "
          f"our time / curl's = {ours_s / curl_s:.2f}")
PY
