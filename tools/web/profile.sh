#!/usr/bin/env bash
# Where the browser's CPU time goes in an autoplayed run: builds the site with its functions'
# names kept (build-web-prof) and profiles the run in headless chromium (tests/web/profile.mjs).
#
#   bash tools/web/profile.sh [SECONDS] [QUERY]     e.g. 20 '?autoplay=1&seed=19&fast=240&nosw'
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/web.sh --profiling
cd tests/web
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
node profile.mjs ../../build-web-prof/site "$@"
