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
chmod 600 "$authority/wrong-password.txt"
# A timestamp server that another authority vouches for, whom neither the
# certificate's chain nor the system trusts.
stranger=$work/stranger
make_throwaway_authority "$stranger"
timestamp_server="" small_volume=""
finish() {
  [ -z "$timestamp_server" ] || kill "$timestamp_server" 2>/dev/null || true
  [ -z "$small_volume" ] || umount "$small_volume"
  rm -rf "$authority" "$stranger"
}
trap finish EXIT
start_timestamp_server "$stranger"

# Each case: its name | the message it must print (a regular expression) |
# its environment (NAME=VALUE words) | the signing options, with names of
# files in the authority's folder, where the release runs. Nothing listens on
# port 1: a connection there is refused.
trust="--trust authority.pem"
signing="--pkcs12 code-signing.p12 --password-file password.txt"
no_legacy_provider=$work/openssl-modules-without-legacy  # where OpenSSL looks for none
mkdir -p "$no_legacy_provider"
cp "$stranger/authority.pem" "$authority/stranger.pem"
cases=(
  "a wrong password|wrong password||--pkcs12 code-signing.p12 --password-file wrong-password.txt
   $trust"
  "no password at all|no password||--pkcs12 code-signing.p12 $trust"
  "a certificate that is not for code signing|is not for code signing||--pkcs12 not-for-code.p12
   --password-file password.txt $trust"
  "a self-signed certificate|self-signed.p12 is self-signed: it vouches for itself alone|
   |--pkcs12 self-signed.p12 --password-file password.txt"
  "a self-signed certificate beside a named authority|is self-signed|
   |--pkcs12 self-signed.p12 --password-file password.txt $trust"
  "a chain to an authority not named|reaches no trusted root: it ends at the root
   CN=Throwaway Test Authority, which is not among the system's roots||$signing"
  "a chain to another authority than the one named|reaches no trusted root: it ends at the root
   CN=Throwaway Test Authority||$signing --trust stranger.pem"
  "a PKCS#12 file without the intermediate authority|reaches no trusted root: it stops at
   CN=Throwaway Publisher Two,O=Throwaway Publisher, whose issuer is neither in
   via-intermediate-alone.p12||--pkcs12 via-intermediate-alone.p12 --password-file password.txt
   $trust"
  "a PKCS#12 file of the old algorithms where OpenSSL has no legacy provider|encrypted with an old
   algorithm \\(RC2-40-CBC\\) that OpenSSL reads only with its legacy provider
   |OPENSSL_MODULES=$no_legacy_provider|--pkcs12 code-signing-legacy.p12
   --password-file password.txt $trust"
  "a --trust file without a certificate|no certificate in openssl.cnf, named with --trust||$signing
   --trust openssl.cnf"
  "a timestamp server that does not answer|could not sign||$signing $trust
   --timestamp http://127.0.0.1:1/"
  "a timestamp that does not verify|timestamp .* does not verify||$signing $trust
   --timestamp $timestamp_url"
)

failures=()
for entry in "${cases[@]}"; do
  IFS='|' read -r -d '' what message environment options <<<"$entry" || true
  message=$(tr -s ' \n' ' ' <<<"$message" | sed 's/ *$//')
  read -r -d '' -a options <<<"$options" || true
  read -r -d '' -a environment <<<"$environment" || true
  out=$work/release
  scratch=$work/temporary
  rm -rf "$out" "$scratch"
  mkdir -p "$out" "$scratch"
  # What an earlier release left.
  echo earlier >"$out/TavCodePagePatch.exe"
  echo earlier >"$out/TavCodePagePatch-$version.zip"

  rc=0
  (cd "$authority" &&
   env -u TAV_SIGN_PASSWORD TMPDIR="$scratch" "${environment[@]}" \
     "$source_dir/release/make_release.sh" --program "$program" --version "$version" \
     --url https://tav.example/TavCodePagePatch --out-dir "$out" "${options[@]}") \
    >"$work/output" 2>&1 || rc=$?
  output=$(cat "$work/output")
  left=$(cd "$out" && find . -mindepth 1 | sort | tr '\n' ' ')
  temporary=$(cd "$scratch" && find . -mindepth 1 | tr '\n' ' ')

  problems=()
  ((rc != 0)) || problems+=("the release succeeded")
  grep -qE -- "$message" <<<"$output" || problems+=("no message matching \"$message\"")
  # Said in its own words, not only as the command that failed.
  ! grep -q 'stopped: "' <<<"$output" || problems+=("a step stopped without its own message")
  [ -z "$left" ] || problems+=("the release folder holds: $left")
  [ -z "$temporary" ] || problems+=("the temporary folder holds: $temporary")
  ! grep -qF -- "$password" <<<"$output" || problems+=("the password is in the output")
  if ((${#problems[@]})); then
    failures+=("$what:" "${problems[@]/#/  }" "  it printed:" "$output")
  else
    echo "stopped by $what: $(grep -m 1 -E -- "$message" <<<"$output")"
  fi
done

# A folder where the program goes, which is not the release's to remove: the
# release and the signing itself stop before anything is made, and the folder
# stays as it was, empty (a move would have put the program into it).
in_the_way=$work/folder-in-the-way
stops=(
  "the release|a folder stands where the release puts $in_the_way/TavCodePagePatch.exe|
   $source_dir/release/make_release.sh --program $program --version $version
   --out-dir $in_the_way $signing $trust"
  "the signing|a folder stands where the signed program goes, $in_the_way/TavCodePagePatch.exe|
   $source_dir/release/sign_program.sh $signing $trust --name TavCodePagePatch $program
   $in_the_way/TavCodePagePatch.exe"
)
for entry in "${stops[@]}"; do
  IFS='|' read -r -d '' what message command <<<"$entry" || true
  read -r -d '' -a command <<<"$command" || true
  rm -rf "$in_the_way"
  mkdir -p "$in_the_way/TavCodePagePatch.exe"
  rc=0
  (cd "$authority" && "${command[@]}") >"$work/output" 2>&1 || rc=$?
  left=$(cd "$in_the_way" && find . -mindepth 1 | sort | tr '\n' ' ')
  problems=()
  ((rc != 0)) || problems+=("it succeeded")
  grep -qF -- "$message" "$work/output" || problems+=("no message \"$message\"")
  [ "$left" = "./TavCodePagePatch.exe " ] || problems+=("the folder holds: $left")
  if ((${#problems[@]})); then
    failures+=("$what with a folder where the program goes:" "${problems[@]/#/  }"
               "  it printed:" "$(cat "$work/output")")
  else
    echo "stopped $what by a folder where the program goes: $(cat "$work/output")"
  fi
done

# A volume that fills while the package is made, after the program is in
# place: the release stops, and leaves neither the program nor the package nor
# the folder that the package is made in. The volume holds the program twice
# (the release's and the package folder's copy), the readme, the licence, the
# changelog and sha256.txt, and not the zip. Skipped without the right to mount one.
small_volume=$work/small-volume
mkdir -p "$small_volume"
if mount -t tmpfs -o size=$((2 * $(stat -c %s "$program") + 32768)) tmpfs "$small_volume" \
     2>/dev/null; then
  rc=0
  "$source_dir/release/make_release.sh" --program "$program" --version "$version" \
    --out-dir "$small_volume" >"$work/output" 2>&1 || rc=$?
  left=$(cd "$small_volume" && find . -mindepth 1 | sort | tr '\n' ' ')
  umount "$small_volume"
  problems=()
  ((rc != 0)) || problems+=("the release succeeded")
  message="release: not made: the package could not be made"
  grep -qF "$message" "$work/output" || problems+=("no message \"$message\"")
  [ -z "$left" ] || problems+=("the volume holds: $left")
  if ((${#problems[@]})); then
    failures+=("a volume that fills while packing:" "${problems[@]/#/  }" "  it printed:"
               "$(cat "$work/output")")
  else
    echo "stopped by a volume that fills while packing: $(grep -F "$message" "$work/output")"
  fi
else
  echo "skipped a volume that fills while packing: no right to mount one here"
fi
small_volume=""

if ((${#failures[@]})); then
  printf '%s\n' "${failures[@]}" >&2
  exit 1
fi
rm -rf "$work"
echo "each of ${#cases[@]} refusals stops the release and leaves nothing of it"
