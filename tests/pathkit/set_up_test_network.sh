#!/usr/bin/env bash
# Gives the Wine prefix of TAV_WINE_LOCALE the tests' network: the shares of
# \\TAVSRV as plain folders (the prefix maps \\server\share to
# dosdevices/unc/<server>/<share>) and the provider registered by the
# registrar. Safe to run again.
#   set_up_test_network.sh <registrar.exe> <folder for the shares>
set -euo pipefail
registrar=$1
shares=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tools/wine-env"

mkdir -p "$shares/data" "$shares/docs"
printf 'one\n' >"$shares/data/readme.txt"
printf 'two\n' >"$shares/data/notes.txt"
printf 'three\n' >"$shares/data/other.log"
printf 'four\n' >"$shares/docs/guide.txt"
mkdir -p "$WINEPREFIX/dosdevices/unc"
ln -sfn "$shares" "$WINEPREFIX/dosdevices/unc/TAVSRV"

"$here/../../tools/wine-exec" "$registrar"
