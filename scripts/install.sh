# Sourced by the other scripts: installs the Debian packages that are missing, and nothing when none is.

BUILD_PACKAGES=(g++ cmake ninja-build libosip2-dev libc-ares-dev libmd-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev clang-format)
FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm)
PEER_PACKAGES=(kamailio baresip-core sip-tester coturn dnsmasq-base)

as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

is_installed() {
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed* ]]
}

install_packages() {
    local package missing=()
    for package in "$@"; do
        is_installed "$package" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "Installing ${missing[*]}"
    as_root apt-get -q update &&
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get -qy -o DPkg::Lock::Timeout=300 install --no-install-recommends "${missing[@]}"
}

# The tests start their own peers. Debian would also start each as a system service, open to the network, and
# again at every boot. A service that was there before is left as it is.
install_peers() (
    local pair services=() policy=/usr/sbin/policy-rc.d
    for pair in kamailio:kamailio coturn:coturn; do
        is_installed "${pair%:*}" || services+=("${pair#*:}")
    done

    finish() {
        local service
        for service in "${services[@]}"; do
            [[ ! -e /etc/init.d/$service ]] || as_root update-rc.d "$service" disable
            ! command -v systemctl >/dev/null || as_root systemctl -q disable "$service" || true
        done
        as_root rm -f "$policy"
        [[ ! -e $policy.qnzsip ]] || as_root mv "$policy.qnzsip" "$policy"
    }

    if ((${#services[@]})); then
        [[ ! -e $policy || -e $policy.qnzsip ]] || as_root mv "$policy" "$policy.qnzsip"
        trap finish EXIT
        printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" >/dev/null
        as_root chmod +x "$policy"
    fi
    install_packages "${PEER_PACKAGES[@]}"
)
