# shellcheck shell=bash
# Sourced by the signing tests.
#
# make_throwaway_authority DIR makes, with openssl, a certificate authority
# that lives for the test alone and what it issues, all in DIR (never kept in
# the repository):
#
#   authority.pem              the authority's certificate, which the signing
#                              trusts only when named with --trust
#   code-signing.p12           a code-signing certificate, its key and the
#                              authority's certificate, under the password in
#                              password.txt, made with OpenSSL 3's defaults
#                              (AES-256, PBKDF2)
#   code-signing-legacy.p12    the same made with the old algorithms (RC2,
#                              triple DES) that OpenSSL 3 reads only with its
#                              legacy provider
#   via-intermediate.p12       a code-signing certificate of an intermediate
#                              authority, with that authority's certificate
#   via-intermediate-alone.p12 the same without the intermediate's certificate
#   self-signed.p12            a code-signing certificate that signs itself
#   not-for-code.p12           a certificate for web servers only, with its chain
#   timestamping.pem/.key      a timestamp server's certificate and key
#   openssl.cnf                its sections, and the timestamp server's settings
#                              (section timestamp_server) for `openssl ts -reply`
#
# The password has spaces and shell characters in it, and a line end in its
# file, which only its owner may open.
make_throwaway_authority() {
  local dir=$1
  mkdir -p "$dir"
  cat >"$dir/openssl.cnf" <<EOF
[req]
distinguished_name = name
[name]
[authority]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[code_signing]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[code_signing_self]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
[not_for_code]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
[timestamping]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[timestamp_server]
serial = $dir/timestamp-serial
signer_digest = sha256
default_policy = 1.3.6.1.4.1.57264.1.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
  printf '%s\n' 'a pass phrase; with $HOME and "quotes"' >"$dir/password.txt"
  chmod 600 "$dir/password.txt"
  echo 01 >"$dir/timestamp-serial"

  local config=(-config "$dir/openssl.cnf")
  openssl req -x509 -new -newkey rsa:2048 -nodes -days 2 -subj "/CN=Throwaway Test Authority" \
    -extensions authority -keyout "$dir/authority.key" -out "$dir/authority.pem" \
    "${config[@]}" 2>/dev/null
  # issue NAME SUBJECT SECTION [ISSUER]: a key and a certificate of the
  # authority, or of the authority ISSUER of the folder.
  issue() {
    local issuer=${4:-authority}
    openssl req -new -newkey rsa:2048 -nodes -subj "$2" -keyout "$dir/$1.key" \
      -out "$dir/$1.csr" "${config[@]}" 2>/dev/null
    openssl x509 -req -in "$dir/$1.csr" -CA "$dir/$issuer.pem" -CAkey "$dir/$issuer.key" \
      -CAcreateserial -days 2 -extfile "$dir/openssl.cnf" -extensions "$3" \
      -out "$dir/$1.pem" 2>/dev/null
  }
  issue code-signing "/O=Throwaway Publisher/CN=Throwaway Publisher" code_signing
  issue not-for-code "/CN=www.throwaway.test" not_for_code
  issue timestamping "/CN=Throwaway Timestamp Server" timestamping
  issue intermediate "/CN=Throwaway Intermediate Authority" authority
  issue via-intermediate "/O=Throwaway Publisher/CN=Throwaway Publisher Two" code_signing \
    intermediate
  openssl req -x509 -new -newkey rsa:2048 -nodes -days 2 -subj "/CN=Self-Signed Publisher" \
    -extensions code_signing_self -keyout "$dir/self-signed.key" -out "$dir/self-signed.pem" \
    "${config[@]}" 2>/dev/null
  # bundle NAME P12 [CHAIN [OPTION]]: the certificate and key NAME as a PKCS#12
  # file, with the certificates of CHAIN.
  bundle() {
    openssl pkcs12 -export -inkey "$dir/$1.key" -in "$dir/$1.pem" ${3:+-certfile "$3"} ${4-} \
      -passout file:"$dir/password.txt" -out "$dir/$2"
  }
  bundle code-signing code-signing.p12 "$dir/authority.pem"
  bundle code-signing code-signing-legacy.p12 "$dir/authority.pem" -legacy
  bundle via-intermediate via-intermediate.p12 "$dir/intermediate.pem"
  bundle via-intermediate via-intermediate-alone.p12
  bundle self-signed self-signed.p12
  bundle not-for-code not-for-code.p12 "$dir/authority.pem"
}

# start_timestamp_server DIR: starts a timestamp server (timestamp_server.py)
# that signs with the timestamp certificate of the authority in DIR, and sets
# timestamp_url to its address and timestamp_server to its process, which the
# caller ends.
start_timestamp_server() {
  local port_file=$1/timestamp-port
  python3 "$(dirname "${BASH_SOURCE[0]}")/timestamp_server.py" "$1" "$port_file" &
  timestamp_server=$!
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    [ -s "$port_file" ] && break
    sleep 0.1
  done
  [ -s "$port_file" ] || { echo "the timestamp server did not start" >&2; return 1; }
  timestamp_url=http://127.0.0.1:$(cat "$port_file")/
}

# fresh_authority WORK: WORK emptied, the authority made in WORK/authority;
# sets `authority` to that folder and `password` to the password.
fresh_authority() {
  rm -rf "$1"
  authority=$1/authority
  make_throwaway_authority "$authority"
  IFS= read -r password <"$authority/password.txt"
}
