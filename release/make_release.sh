#!/usr/bin/env bash
# Makes the release from the built program (tools/release runs it on the
# win32 build; the release tests on theirs):
#
#   release/make_release.sh --program EXE --version VERSION --url URL --out-dir DIR
#                           [--pkcs12 FILE [--password-file FILE] [--timestamp URL]]
#
# Into DIR go TavCodePagePatch.exe, the program as users get it, and the
# package TavCodePagePatch-VERSION.zip (make_package.cmake), whose sha256.txt
# holds that program's SHA-256. With a PKCS#12 file the program is signed
# (sign_program.sh: the options after the first four are its own), naming the
# tool and its web address URL; without one it stays unsigned, and the run
# says so. What an earlier run left in DIR goes first: a run that fails leaves
# no program and no package there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
  echo "usage: release/make_release.sh --program EXE --version VERSION --url URL --out-dir DIR" \
       "[--pkcs12 FILE [--password-file FILE] [--timestamp URL]]" >&2
  exit 2
}
program="" version="" url="" out_dir="" url_given=""
while (($#)); do
  case "$1" in
    --program) program=${2-} ;;
    --version) version=${2-} ;;
    --url) url=${2-} url_given=1 ;;
    --out-dir) out_dir=${2-} ;;
    *) break ;;
  esac
  (($# >= 2)) || usage
  shift 2
done
[ -n "$program" ] && [ -n "$version" ] && [ -n "$url_given" ] && [ -n "$out_dir" ] || usage
signing_options=("$@")  # for sign_program.sh; none: unsigned

mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)  # the package is made from inside a folder of its own
name=TavCodePagePatch
released=$out_dir/$name.exe
zip=$out_dir/$name-$version.zip
rm -f "$released" "$zip"
unfinished() { rm -f "$released" "$zip"; }
trap unfinished EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ((${#signing_options[@]})); then
  if [ -z "$url" ]; then
    echo "release: the signature names the tool's web address, which is not set:" \
         "give it as HOMEPAGE_URL in project() of CMakeLists.txt" >&2
    exit 1
  fi
  if ! "$here/sign_program.sh" "${signing_options[@]}" --name "$name" --url "$url" \
         "$program" "$released"; then
    echo "release: not made: the program could not be signed" >&2
    exit 1
  fi
else
  cp "$program" "$released"
fi

cmake -DPROGRAM="$released" -DREADME="$here/readme.txt.in" -DVERSION="$version" \
      -DOUT_DIR="$out_dir" -P "$here/make_package.cmake" >/dev/null
[ -f "$zip" ] || { echo "release: no $zip" >&2; exit 1; }
trap - EXIT
echo "release: $zip"
sha256sum "$released" "$zip"
if ((${#signing_options[@]})); then
  echo "release: signed; without its signature the program is the build's:"
  sha256sum "$program"
else
  echo "release: unsigned (no --pkcs12 named): Windows shows its publisher as unknown"
fi
