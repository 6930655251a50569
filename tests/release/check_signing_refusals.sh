#!/usr/bin/env bash
# What stops a signed release: each case must end the release with a failure
# and a message that names the cause, and leave in the release folder neither
# a program (signed, half-signed or the one an earlier release left) nor a
# package nor a temporary file, nothing in the temporary folder, and the
# password nowhere in what it printed.
#
#   check_signing_refusals.sh SOURCE_DIR PROGRAM VERSION WORK_DIR
set -euo pipefail
source_dir=$1 program=$2 version=$3 work=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/throwaway_authority.sh"

fresh_authority "$work"
printf '%s\n' "not the pass phrase" >"$authority/wrong-password.txt"
# A timestamp server that another authority vouches for, whom neither the
# certificate's chain nor the system trusts.
stranger=$work/stranger
make_throwaway_authority "$stranger"
timestamp_server=""
finish() {
  [ -z "$timestamp_server" ] || kill "$timestamp_server" 2>/dev/null || true
  rm -rf "$authority" "$stranger"
}
trap finish EXIT
start_timestamp_server "$stranger"

# Each case: its name | the message it must print (a regular expression) |
# the signing options, with names of files in the authority's folder, where
# the release runs. Nothing listens on port 1: a connection there is refused.
signing="--pkcs12 code-signing.p12 --password-file password.txt"
cases=(
  "a wrong password|wrong password|--pkcs12 code-signing.p12 --password-file wrong-password.txt"
  "no password at all|no password|--pkcs12 code-signing.p12"
  "a certificate that is not for code signing|is not for code signing|--pkcs12 not-for-code.p12
   --password-file password.txt"
  "a PKCS#12 file without the chain to its root|does not verify.*chain|--pkcs12
   code-signing-alone.p12 --password-file password.txt"
  "a timestamp server that does not answer|could not sign|$signing --timestamp http://127.0.0.1:1/"
  "a timestamp that does not verify|timestamp .* does not verify|$signing
   --timestamp $timestamp_url"
)

failures=()
for entry in "${cases[@]}"; do
  IFS='|' read -r -d '' what message options <<<"$entry" || true
  read -r -d '' -a options <<<"$options" || true
  out=$work/release
  scratch=$work/temporary
  rm -rf "$out" "$scratch"
  mkdir -p "$out" "$scratch"
  # What an earlier release left.
  echo earlier >"$out/TavCodePagePatch.exe"
  echo earlier >"$out/TavCodePagePatch-$version.zip"

  rc=0
  (cd "$authority" &&
   env -u TAV_SIGN_PASSWORD TMPDIR="$scratch" "$source_dir/release/make_release.sh" \
     --program "$program" --version "$version" --url https://tav.example/TavCodePagePatch \
     --out-dir "$out" "${options[@]}") >"$work/output" 2>&1 || rc=$?
  output=$(cat "$work/output")
  left=$(cd "$out" && find . -mindepth 1 | sort | tr '\n' ' ')
  temporary=$(cd "$scratch" && find . -mindepth 1 | tr '\n' ' ')

  problems=()
  ((rc != 0)) || problems+=("the release succeeded")
  grep -qE -- "$message" <<<"$output" || problems+=("no message matching \"$message\"")
  [ -z "$left" ] || problems+=("the release folder holds: $left")
  [ -z "$temporary" ] || problems+=("the temporary folder holds: $temporary")
  ! grep -qF -- "$password" <<<"$output" || problems+=("the password is in the output")
  if ((${#problems[@]})); then
    failures+=("$what:" "${problems[@]/#/  }" "  it printed:" "$output")
  else
    echo "stopped by $what: $(grep -m 1 -E -- "$message" <<<"$output")"
  fi
done

if ((${#failures[@]})); then
  printf '%s\n' "${failures[@]}" >&2
  exit 1
fi
rm -rf "$work"
echo "each of ${#cases[@]} refusals stops the release and leaves nothing of it"
