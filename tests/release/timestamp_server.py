#!/usr/bin/env python3
"""A timestamp server (RFC 3161) on this machine, for the signing tests.

    timestamp_server.py AUTHORITY_DIR PORT_FILE

Answers each HTTP POST of a timestamp query with `openssl ts -reply`, signed
with the timestamp certificate of the throwaway authority in AUTHORITY_DIR
(throwaway_authority.sh), and its chain. Listens on 127.0.0.1 at a port the
system chooses, which it writes to PORT_FILE once it listens; serves until it
is ended. Each answer is counted in AUTHORITY_DIR/timestamps-given.
"""
import http.server
import os
import subprocess
import sys
import tempfile

authority, port_file = sys.argv[1], sys.argv[2]


class TimestampHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with tempfile.TemporaryDirectory() as scratch:
            query_file = os.path.join(scratch, "query.tsq")
            reply_file = os.path.join(scratch, "reply.tsr")
            with open(query_file, "wb") as out:
                out.write(query)
            made = subprocess.run(
                ["openssl", "ts", "-reply", "-config", os.path.join(authority, "openssl.cnf"),
                 "-section", "timestamp_server", "-queryfile", query_file,
                 "-inkey", os.path.join(authority, "timestamping.key"),
                 "-signer", os.path.join(authority, "timestamping.pem"),
                 "-chain", os.path.join(authority, "authority.pem"), "-out", reply_file],
                capture_output=True)
            if made.returncode != 0:
                self.send_error(500, made.stderr.decode(errors="replace")[:200])
                return
            with open(reply_file, "rb") as reply_in:
                reply = reply_in.read()
        with open(os.path.join(authority, "timestamps-given"), "a") as count:
            count.write("1\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, format, *args):  # quiet: the test reads the count
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), TimestampHandler)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_address[1]))
os.replace(port_file + ".tmp", port_file)
server.serve_forever()
