"""Hostile servers for the tests, on a free loopback port.

Prints "PORT n" once it listens, then serves connections one after another
in the way --mode says:

  smtp-hangup      accepts and closes every connection at once
  smtp-lenient     SMTP that takes a bare LF as a line end, so "\\n.\\r\\n"
                   ends the data and what follows is read as commands
  smtp-quit-refuse as smtp-lenient, but QUIT is answered "554 ..."
  smtp-starttls-close   offers STARTTLS, answers it 220 and hangs up
  smtp-tls-data-close   STARTTLS for real, then hangs up right after 354
  ftp-endless-1xx  a "120" preliminary reply every 50 ms (for 30 s at most)
  ftp-drip         a multi-line greeting, one line every 300 ms (100 lines)
  ftp-escape       refuses at once with a multi-line reply full of terminal
                   escape sequences

DIR/messageN.eml holds every message received (dot stuffing undone),
DIR/commands.log every command line.
"""
import argparse
import os
import socket
import ssl
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(5)
    sys.stdout.write("PORT %d\n" % listener.getsockname()[1])
    sys.stdout.flush()
    state = {"messages": 0}
    while True:
        client, _ = listener.accept()
        try:
            serve(client, args, state)
        except (OSError, ssl.SSLError):
            pass
        finally:
            try:
                client.close()
            except OSError:
                pass


def log(args, line):
    with open(os.path.join(args.dir, "commands.log"), "ab") as f:
        f.write(line + b"\n")


def lines_of(conn):
    """Lines split at LF alone (a trailing CR dropped), as a lenient server does."""
    buffer = b""
    while True:
        at = buffer.find(b"\n")
        if at >= 0:
            line, buffer = buffer[:at], buffer[at + 1:]
            yield line[:-1] if line.endswith(b"\r") else line
            continue
        chunk = conn.recv(65536)
        if not chunk:
            return
        buffer += chunk


def serve(conn, args, state):
    mode = args.mode
    if mode == "ftp-endless-1xx":
        end = time.monotonic() + 30
        while time.monotonic() < end:
            conn.sendall(b"120 Service ready in a moment.\r\n")
            time.sleep(0.05)
        return
    if mode == "ftp-escape":
        conn.sendall(b"421-\x1b]0;owned\x07\x1b[2J\r\n421 \x1b[31mgo away\xc2\x9b\r\n")
        return
    if mode == "ftp-drip":
        conn.sendall(b"220-Welcome\r\n")
        for n in range(100):
            time.sleep(0.3)
            conn.sendall(b"220-line %d\r\n" % n)
        conn.sendall(b"220 Ready.\r\n")
        time.sleep(5)
        return

    if mode == "smtp-hangup":
        log(args, b"CONNECT")
        return
    conn.sendall(b"220 hostile.test ESMTP\r\n")
    reader = lines_of(conn)
    while True:
        line = next(reader, None)
        if line is None:
            return
        log(args, line)
        verb = line.split(b" ", 1)[0].upper()
        if verb in (b"HELO", b"EHLO"):
            if mode.startswith("smtp-starttls") or mode.startswith("smtp-tls"):
                conn.sendall(b"250-hostile.test\r\n250 STARTTLS\r\n")
            else:
                conn.sendall(b"250 hostile.test\r\n")
        elif verb == b"STARTTLS":
            conn.sendall(b"220 Go ahead\r\n")
            if mode == "smtp-starttls-close":
                conn.shutdown(socket.SHUT_RDWR)
                return
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(args.tls[0], args.tls[1])
            conn = context.wrap_socket(conn, server_side=True)
            reader = lines_of(conn)
        elif verb in (b"MAIL", b"RCPT", b"RSET", b"NOOP"):
            conn.sendall(b"250 OK\r\n")
        elif verb == b"DATA":
            conn.sendall(b"354 End data with <CR><LF>.<CR><LF>\r\n")
            if mode == "smtp-tls-data-close":
                # Gone without a TLS close: the client's next writes meet a
                # closed socket.
                raw = socket.socket(fileno=os.dup(conn.fileno()))
                raw.shutdown(socket.SHUT_RDWR)
                raw.close()
                return
            body = []
            while True:
                data = next(reader, None)
                if data is None:
                    return
                if data == b".":
                    break
                body.append(data[1:] if data.startswith(b".") else data)
            state["messages"] += 1
            with open(os.path.join(args.dir, "message%d.eml" % state["messages"]), "wb") as f:
                f.write(b"\r\n".join(body) + b"\r\n")
            conn.sendall(b"250 Queued\r\n")
        elif verb == b"QUIT":
            if mode == "smtp-quit-refuse":
                conn.sendall(b"554 Not now\r\n")
            else:
                conn.sendall(b"221 Bye\r\n")
            return
        else:
            conn.sendall(b"500 Unknown command\r\n")


if __name__ == "__main__":
    main()
