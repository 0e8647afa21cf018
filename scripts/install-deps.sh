#!/usr/bin/env bash
# Installs every Debian package the build, the tool and the tests need.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

# fonts-nanum: Korean glyphs for the language dialog (the smallest such font package).
# fdisk: sfdisk, which the FAT32 writer tests use to lay partition tables on disk images.
# libjpeg-dev: the picture-decode benchmark writes its pictures with libjpeg, in chosen scan scripts.
PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev fonts-dejavu-core fonts-nanum
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin qt6-webchannel-dev
  rapidjson-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libjpeg-dev
  libdlib-dev libdlib-data libopencv-dev libopenblas-dev liblapack-dev
  dosfstools mtools util-linux fdisk
  dbus-daemon
  python3-skimage
  xvfb xauth imagemagick openbox libxcb1-dev
  locales
)

# A comma-decimal locale, for the tests that prove numbers are written in the C locale whatever the user's is.
have_test_locale() { locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }
make_test_locale() {
  have_test_locale && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "locale de_DE.UTF-8 missing (run as root to generate it)" >&2
    return 0
  fi
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  make_test_locale
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
make_test_locale
