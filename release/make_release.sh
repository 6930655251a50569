#!/usr/bin/env bash
# Makes the release from the built program (tools/release runs it on the
# win32 build; the release tests on theirs):
#
#   release/make_release.sh --program EXE --version VERSION [--url URL] --out-dir DIR
#                           [--pkcs12 FILE [--password-file FILE] [--timestamp URL]
#                            [--trust FILE]...]
#
# Into DIR go TavCodePagePatch.exe, the program as users get it, and the
# package TavCodePagePatch-VERSION.zip (make_package.cmake), whose sha256.txt
# holds that program's SHA-256. With a PKCS#12 file the program is signed
# (sign_program.sh: the options from --pkcs12 on are its own), naming the tool
# and, when URL is given and not empty, its web address; without one it stays
# unsigned, and the run says so. What an earlier run left in DIR goes first: a
# run that fails leaves no program, no package and no package folder there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "release: $*" >&2
  exit 1
}
# Whatever fails without a message of its own still says what stopped here.
trap 'echo "release: stopped: \"$BASH_COMMAND\" failed" >&2' ERR
usage() {
  echo "usage: release/make_release.sh --program EXE --version VERSION [--url URL] --out-dir DIR" \
       "[--pkcs12 FILE [--password-file FILE] [--timestamp URL] [--trust FILE]...]" >&2
  exit 2
}
program="" version="" url="" out_dir=""
while (($#)); do
  case "$1" in
    --program) program=${2-} ;;
    --version) version=${2-} ;;
    --url) url=${2-} ;;
    --out-dir) out_dir=${2-} ;;
    *) break ;;
  esac
  (($# >= 2)) || usage
  shift 2
done
[ -n "$program" ] && [ -n "$version" ] && [ -n "$out_dir" ] || usage
signing_options=("$@")  # for sign_program.sh; none: unsigned

mkdir -p "$out_dir" || fail "cannot make the release folder $out_dir"
out_dir=$(cd "$out_dir" && pwd)  # the package is made from inside a folder of its own
name=TavCodePagePatch
released=$out_dir/$name.exe
zip=$out_dir/$name-$version.zip
staging=$out_dir/$name-$version  # make_package.cmake's, until the zip is made
for file in "$released" "$zip"; do
  [ ! -d "$file" ] || fail "a folder stands where the release puts $file: move it away"
done
unfinished() { rm -rf "$released" "$zip" "$staging"; }
unfinished
trap unfinished EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ((${#signing_options[@]})); then
  "$here/sign_program.sh" "${signing_options[@]}" --name "$name" ${url:+--url "$url"} \
    "$program" "$released" || fail "not made: the program could not be signed"
  unset TAV_SIGN_PASSWORD  # read by sign_program.sh, and needed by nothing after it
else
  cp "$program" "$released" || fail "cannot copy $program into $out_dir"
fi

cmake -DPROGRAM="$released" -DREADME="$here/readme.txt.in" -DVERSION="$version" \
      -DOUT_DIR="$out_dir" -P "$here/make_package.cmake" >/dev/null ||
  fail "not made: the package could not be made"
[ -f "$zip" ] || fail "no $zip"
trap - EXIT
echo "release: $zip"
sha256sum "$released" "$zip"
if ((${#signing_options[@]})); then
  echo "release: signed; without its signature the program is the build's:"
  sha256sum "$program"
else
  echo "release: unsigned (no --pkcs12 named): Windows shows its publisher as unknown"
fi
