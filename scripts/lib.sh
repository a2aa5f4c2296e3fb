# Shared by scripts/run and scripts/test: package installation and the build.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DASHBOARD_PORT="${DASHBOARD_PORT:-47443}"
DASHBOARD_ORIGIN="https://localhost:${DASHBOARD_PORT}"

# Installs the Debian packages of scripts/packages.txt that are missing.
install_missing_packages() {
  local missing=()
  while read -r pkg; do
    [ -z "$pkg" ] && continue
    case "$pkg" in \#*) continue ;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$ROOT/scripts/packages.txt"
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# The demo dashboard's self-signed certificate, made once per build folder.
make_dashboard_certificate() {
  local dir="$1"
  python3 "$ROOT/tools/dashboard/server.py" --make-cert-only --cert-dir "$dir" >/dev/null
  echo "$dir/cert.pem"
}

# configure_and_build <build dir> [extra cmake args...]
configure_and_build() {
  local build="$1"; shift
  local cert
  cert="$(make_dashboard_certificate "$build/dashboard-cert")"
  cmake -S "$ROOT" -B "$build" -G Ninja \
    -DLARKSPAN_DASHBOARD_ORIGIN="$DASHBOARD_ORIGIN" \
    -DLARKSPAN_DEV_CERTIFICATE="$cert" "$@"
  cmake --build "$build" -j "$(nproc)"
}
