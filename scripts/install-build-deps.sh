#!/usr/bin/env bash
# Installs what the Linux build and its tests need on a Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
    libsndfile1-dev binutils libx11-dev libfreetype-dev libpng-dev fonts-dejavu-core
