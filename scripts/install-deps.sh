#!/usr/bin/env bash
# Installs the Debian packages named after the reason that are not installed
# yet, saying on one line which and what for:
#   install-deps.sh "for the tests" libgtest-dev curl ...
# Silent when everything is there; runs apt-get update once when needed.
set -euo pipefail
why=$1
shift
missing=()
for p in "$@"; do
  # A package removed but for its configuration files is not installed.
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing ${missing[*]} ($why)"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
