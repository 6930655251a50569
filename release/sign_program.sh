#!/usr/bin/env bash
# Signs a Windows program with Authenticode (osslsigncode):
#
#   release/sign_program.sh --pkcs12 FILE [--password-file FILE] [--timestamp URL]
#                           [--trust FILE]... --name NAME [--url URL] PROGRAM SIGNED
#
# The code-signing certificate and its key come from the PKCS#12 file; its
# password from --password-file (the file's first line) or, without one, from
# TAV_SIGN_PASSWORD in the environment. The password is never put on a command
# line, where any user of the machine can read it (/proc/PID/cmdline): it
# reaches openssl and osslsigncode through a pipe. The signature holds the
# program's SHA-256, its name, its web address when there is one (Windows
# shows it as the signature's "more information" link), and, with --timestamp,
# a timestamp from that RFC 3161 server.
#
# The signature must verify against the roots that the system trusts, found as
# OpenSSL finds them (SSL_CERT_FILE and SSL_CERT_DIR, or else the certificates
# of its OPENSSLDIR), as Windows verifies it against its own. The certificates
# of the PKCS#12 file only lead there: a certificate that signs itself, or one
# whose root the system lacks, is refused. A private or test authority counts
# only when its certificate is named with --trust (once for each file).
#
# SIGNED appears only once it is whole and checked: the program is signed in
# a temporary folder beside it, and must verify, carry the timestamp when one
# was asked for, and give back PROGRAM's exact bytes once its signature is
# taken off. Anything else stops with a message and leaves no SIGNED and no
# temporary file.
set -euo pipefail

fail() {
  echo "sign: $*" >&2
  exit 1
}
# Whatever fails without a message of its own still says what stopped here.
trap 'echo "sign: stopped: \"$BASH_COMMAND\" failed" >&2' ERR
usage() {
  echo "usage: release/sign_program.sh --pkcs12 FILE [--password-file FILE] [--timestamp URL]" \
       "[--trust FILE]... --name NAME [--url URL] PROGRAM SIGNED" >&2
  exit 2
}

pkcs12="" password_file="" timestamp_url="" name="" url="" trust_files=()
while (($#)); do
  case "$1" in
    --pkcs12 | --password-file | --timestamp | --trust | --name | --url)
      (($# >= 2)) || usage
      case "$1" in
        --pkcs12) pkcs12=$2 ;;
        --password-file) password_file=$2 ;;
        --timestamp) timestamp_url=$2 ;;
        --trust) trust_files+=("$2") ;;
        --name) name=$2 ;;
        --url) url=$2 ;;
      esac
      shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($# == 2)) || usage
program=$1 signed=$2
[ -n "$pkcs12" ] || fail "no certificate: name the PKCS#12 file with --pkcs12"
[ -n "$name" ] || usage
[ -f "$pkcs12" ] && [ -r "$pkcs12" ] || fail "cannot read the PKCS#12 file $pkcs12"
[ -f "$program" ] || fail "no program $program"
[ ! -d "$signed" ] ||
  fail "a folder stands where the signed program goes, $signed: move it away and sign again"

# The password: the first line of its file, without its line end (LF or CRLF),
# or the environment's, which no program started from here inherits. The file
# may be a pipe (tools/release hands the environment's password on so).
if [ -n "$password_file" ]; then
  [ -r "$password_file" ] && [ ! -d "$password_file" ] ||
    fail "cannot read the password file $password_file"
  if [ -f "$password_file" ]; then
    mode=$(stat -L -c %a "$password_file")
    if (((8#$mode & 8#077) != 0)); then
      echo "sign: warning: other users may open the password file $password_file (its mode is" \
           "$mode); chmod 600 keeps it to you" >&2
    fi
  fi
  IFS= read -r password <"$password_file" || true  # a last line without its line end too
  password=${password%$'\r'}
elif [ -n "${TAV_SIGN_PASSWORD+set}" ]; then
  password=$TAV_SIGN_PASSWORD
else
  fail "no password for $pkcs12: name its file with --password-file, or set TAV_SIGN_PASSWORD"
fi
unset TAV_SIGN_PASSWORD

# with_password COMMAND...: runs the command with the password readable on
# descriptor 3, a pipe (printf is the shell's own: no process shows it).
with_password() { "$@" 3< <(printf '%s\n' "$password"); }

scratch=$(mktemp -d) || fail "cannot make a temporary folder"
signing=""
cleanup() {
  rm -rf "$scratch"
  [ -z "$signing" ] || rm -rf "$signing"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The certificates of the PKCS#12 file, read with the password: a wrong one
# stops here. Current files (OpenSSL 3's defaults: AES-256, PBKDF2) are read
# as they are. Files made by older tools encrypt with RC2 or triple DES, which
# OpenSSL 3 reads only with its legacy provider: only for them is it asked
# for (osslsigncode does the same of itself).
pkcs12_options=()
read_pkcs12() {
  with_password openssl pkcs12 "${pkcs12_options[@]}" -in "$pkcs12" -nokeys -passin fd:3 "$@"
}
if ! read_pkcs12 -out "$scratch/chain.pem" 2>"$scratch/openssl.log"; then
  grep -q "Mac verify error" "$scratch/openssl.log" && fail "cannot open $pkcs12: wrong password"
  if ! grep -q "unsupported" "$scratch/openssl.log"; then
    fail "cannot open $pkcs12: not a PKCS#12 file, or a damaged one" \
         "($(head -n 1 "$scratch/openssl.log"))"
  fi
  old_algorithm=$(sed -n 's/.*Algorithm (\([^ :]*\).*/\1/p' "$scratch/openssl.log" | head -n 1)
  pkcs12_options=(-legacy)
  if ! read_pkcs12 -out "$scratch/chain.pem" 2>"$scratch/openssl.log"; then
    if grep -q "unable to load provider legacy" "$scratch/openssl.log"; then
      fail "cannot open $pkcs12: it is encrypted with an old algorithm (${old_algorithm:-unknown})" \
           "that OpenSSL reads only with its legacy provider, which is not installed here;" \
           "install it, or export the file again without -legacy"
    fi
    fail "cannot open $pkcs12 ($(head -n 1 "$scratch/openssl.log"))"
  fi
fi
certificate=$scratch/certificate.pem
read_pkcs12 -clcerts -out "$certificate" 2>"$scratch/openssl.log" ||
  fail "cannot read the certificate of the key in $pkcs12 ($(head -n 1 "$scratch/openssl.log"))"
[ -s "$certificate" ] || fail "no certificate with its key in $pkcs12"
# subject NAME_OPTIONS FILE: the subject of the (first) certificate in FILE.
subject() { openssl x509 -in "$2" -noout -subject -nameopt "$1" | sed 's/^subject=//'; }
publisher=$(subject RFC2253,-esc_msb "$certificate") || fail "cannot read the certificate in $pkcs12"

# The certificate must be for code signing: its extended key usage names it (a
# certificate without that extension is refused too), and its key usage, where
# it has one, allows digital signatures. Windows takes no other for code.
usages=$(openssl x509 -in "$certificate" -noout -ext extendedKeyUsage,keyUsage) ||
  fail "cannot read the key usages of $publisher's certificate in $pkcs12"
extended=$(sed -n '/Extended Key Usage/{n;s/^ *//;p}' <<<"$usages")
key_usage=$(sed -n '/X509v3 Key Usage/{n;s/^ *//;p}' <<<"$usages")
if ! grep -qw "Code Signing" <<<"$extended"; then
  fail "the certificate of $publisher in $pkcs12 is not for code signing" \
       "(its extended key usage: ${extended:-none}); a code-signing certificate is needed"
fi
if [ -n "$key_usage" ] && ! grep -qw "Digital Signature" <<<"$key_usage"; then
  fail "the key of $publisher in $pkcs12 may not make signatures (its key usage: $key_usage)"
fi

# The roots: the system's, found where OpenSSL looks by default (a file of
# certificates, and folders of them under their hashed names, as c_rehash
# makes them), and each certificate named with --trust.
openssl_dir=$(openssl version -d | sed -n 's/^OPENSSLDIR: "\(.*\)"$/\1/p') ||
  fail "cannot ask openssl for its folder (openssl version -d)"
roots_file=${SSL_CERT_FILE-$openssl_dir/cert.pem}
roots_folders=${SSL_CERT_DIR-$openssl_dir/certs}
system_roots=$scratch/system-roots.pem
: >"$system_roots"
[ ! -f "$roots_file" ] || cat "$roots_file" >>"$system_roots"
IFS=: read -r -a folders <<<"$roots_folders" || true
for folder in "${folders[@]}"; do
  [ -d "$folder" ] || continue
  find -L "$folder" -maxdepth 1 -type f -regextype posix-extended \
       -regex '.*/[0-9a-f]{8}\.[0-9]+' -exec cat {} + >>"$system_roots" ||
    fail "cannot read the roots in $folder"
done
roots_where="the system's roots ($roots_file, $roots_folders)"
# certificates_in FILE: how many certificates FILE holds (PEM).
certificates_in() { grep -cE '^-----BEGIN (TRUSTED )?CERTIFICATE-----' "$1" || true; }
trusted=$scratch/trusted.pem
cp "$system_roots" "$trusted"
for trust in "${trust_files[@]}"; do
  [ -f "$trust" ] && [ -r "$trust" ] || fail "cannot read the authority's certificate $trust"
  if (($(certificates_in "$trust") > 0)); then
    cat "$trust" >>"$trusted"
  elif ! openssl x509 -inform DER -in "$trust" >>"$trusted" 2>/dev/null; then
    fail "no certificate in $trust, named with --trust (PEM or DER)"
  fi
done
((${#trust_files[@]} == 0)) || roots_where+=" and those named with --trust"
(($(certificates_in "$trusted") > 0)) ||
  fail "no roots to verify the signature against: none in $roots_file or $roots_folders" \
       "(SSL_CERT_FILE and SSL_CERT_DIR name others), and none named with --trust"

# The chain from the certificate to one of those roots, through the other
# certificates of the PKCS#12 file (never trusted themselves), checked before
# signing: its failures told in words. chain_to ROOTS: openssl's report.
chain_to() {
  openssl verify -show_chain -nameopt RFC2253,-esc_msb -no-CApath -no-CAstore -CAfile "$1" \
    -untrusted "$scratch/chain.pem" "$certificate" 2>&1
}
if ! chain=$(chain_to "$trusted"); then
  # "SUBJECT" then "error N at DEPTH depth lookup: REASON"
  error=$(grep -m 1 '^error [0-9]* at' <<<"$chain" || true)
  at=$(grep -B 1 -m 1 '^error [0-9]* at' <<<"$chain" | head -n 1 || true)
  reason=$(sed 's/^error [0-9]* at [0-9]* depth lookup: //' <<<"${error:-$chain}")
  to_trust="a private or test authority counts only when its certificate is named with --trust"
  case "$error" in
    "error 18 at 0 "*)
      fail "the certificate of $publisher in $pkcs12 is self-signed: it vouches for itself" \
           "alone, and Windows shows its publisher as unknown; a code-signing certificate" \
           "from an authority is needed ($to_trust)" ;;
    "error 19 at "*)
      fail "the chain of $publisher reaches no trusted root: it ends at the root $at," \
           "which is not among $roots_where; $to_trust ($reason)" ;;
    "error 20 at "* | "error 2 at "*)
      fail "the chain of $publisher reaches no trusted root: it stops at $at, whose issuer" \
           "is neither in $pkcs12 nor among $roots_where; the PKCS#12 file holds the" \
           "certificates between, and $to_trust ($reason)" ;;
    *)
      fail "the certificate of $publisher in $pkcs12 does not verify: $reason" ;;
  esac
fi
root=$(sed -n 's/^depth=[0-9]*: //p' <<<"$chain" | tail -n 1)  # the last, the root
if ((${#trust_files[@]})) && ! chain_to "$system_roots" >/dev/null; then
  root_of_system=""
else
  root_of_system=1
fi

# Signed in a folder beside SIGNED, so that the final move is a rename on one
# file system (osslsigncode writes only a file that does not exist yet).
signing=$(mktemp -d "$(dirname "$signed")/.$(basename "$signed").signing.XXXXXX") ||
  fail "cannot make a folder to sign in beside $signed"
sign=(osslsigncode sign -pkcs12 "$pkcs12" -readpass /dev/fd/3 -h sha256 -n "$name")
[ -z "$url" ] || sign+=(-i "$url")
[ -z "$timestamp_url" ] || sign+=(-ts "$timestamp_url")
sign+=(-in "$program" -out "$signing/signed")
if ! with_password "${sign[@]}" >"$scratch/osslsigncode.log" 2>&1; then
  fail "osslsigncode could not sign $program:"$'\n'"$(cat "$scratch/osslsigncode.log")"
fi

# The check: the signature, as it stands in the program, verifies against the
# same roots, and so does the timestamp server's chain.
if ! osslsigncode verify -CAfile "$trusted" -TSA-CAfile "$trusted" -in "$signing/signed" \
       >"$scratch/verify.log" 2>&1; then
  fail "the signed program does not verify against $roots_where:"$'\n'"$(
    grep -E '^\s*Error:|verification: failed' "$scratch/verify.log" || cat "$scratch/verify.log")"
fi
timestamped_at=""
if [ -n "$timestamp_url" ]; then
  # osslsigncode verifies a signature whose timestamp does not verify at the
  # present time instead, and says so only in this line.
  grep -q "^Timestamp Server Signature verification: ok" "$scratch/verify.log" ||
    fail "the timestamp from $timestamp_url does not verify: its server's chain reaches no root" \
         "among $roots_where"
  # "Timestamp time: ..." (osslsigncode 2.9), "The signature is timestamped: ..." (2.5)
  timestamped_at=$(sed -n 's/^[[:space:]]*\(Timestamp time\|The signature is timestamped\): //p' \
                   "$scratch/verify.log" | head -n 1)
fi

# Taking the signature off gives the build's bytes back: the program ends on
# its file alignment of 512 bytes, so osslsigncode puts no padding before the
# signature, and the linker writes the PE checksum that osslsigncode computes
# anew when it takes the signature off. (A program with a checksum of 0, or of
# a length not a multiple of 8, would come back otherwise.)
unsigned=$scratch/unsigned.exe
osslsigncode remove-signature -in "$signing/signed" -out "$unsigned" >/dev/null 2>&1 ||
  fail "osslsigncode cannot take the signature off again"
cmp -s "$program" "$unsigned" ||
  fail "without its signature the signed program is not $program byte for byte"

# The signed program takes SIGNED's place as a file: -T never moves it into a
# folder of that name that appeared meanwhile, and fails instead.
chmod --reference="$program" "$signing/signed" || fail "cannot give $signed the program's mode"
mv -T "$signing/signed" "$signed" 2>"$scratch/mv.log" ||
  fail "cannot put the signed program in place as $signed: $(cat "$scratch/mv.log")"
echo "sign: signed by $publisher, whose chain reaches $root"
[ -z "$timestamp_url" ] ||
  echo "sign: timestamped ${timestamped_at:+$timestamped_at }by $timestamp_url"
if [ -z "$root_of_system" ]; then
  echo "sign: note: $root is trusted here only as named with --trust: Windows shows the" \
       "publisher as unknown on every machine where that root is not installed"
fi
