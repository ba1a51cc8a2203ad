#!/usr/bin/python3
"""A loopback SMTP server for the mail tests.

Prints its port as the first line of output, then serves on 127.0.0.1 until it is killed or
its watchdog ends it. Every message that arrives is written to the record folder, numbered from
1 (the folder "1", "2", ...):
  envelope     the MAIL FROM address, then one line per RCPT TO address
  raw          the message bytes as the server received them (dots already restored)
  headers      one "Name: value" line per header, as Python's email parser reads them
  body         the decoded body of the message (of its first part when it is multipart)
  body-text    that body as the text its character set gives, in UTF-8
  attachment-N the decoded bytes of the N-th attachment (from 1), and attachment-N.name its
               file name and attachment-N.type its content type
Options:
  --refuse ADDR   answer 550 to RCPT TO of this address (may repeat)
  --multiline     answer RCPT, DATA and the end of the content with replies of three lines
  --silent        accept connections and never say anything
  --greet-only    greet (220) and then never say anything
  --no-quit-reply close the connection on QUIT without the 221 reply
  --watchdog S    end after S seconds (default 120)
"""

import argparse
import asyncio
import email
import email.policy
import os
import signal
import socket
import sys
import threading


def write(path, data):
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8", "surrogateescape"))


def record(folder, envelope):
    number = 1
    while os.path.exists(os.path.join(folder, str(number))):
        number += 1
    target = os.path.join(folder, str(number) + ".partial")
    os.makedirs(target)
    write(os.path.join(target, "envelope"),
          "\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
    raw = envelope.original_content or b""
    write(os.path.join(target, "raw"), raw)
    message = email.message_from_bytes(raw, policy=email.policy.default)
    write(os.path.join(target, "headers"),
          "".join("%s: %s\n" % (name, value) for name, value in message.items()))
    first = message
    if message.is_multipart():
        parts = list(message.iter_parts())
        first = parts[0] if parts else None
        write(os.path.join(target, "body"), first.get_payload(decode=True) if first else b"")
        for index, part in enumerate(parts[1:], start=1):
            stem = os.path.join(target, "attachment-%d" % index)
            write(stem, part.get_payload(decode=True) or b"")
            write(stem + ".name", part.get_filename() or "")
            write(stem + ".type", part.get_content_type())
    else:
        write(os.path.join(target, "body"), message.get_payload(decode=True) or b"")
    if first is not None and first.get_content_maintype() == "text":
        write(os.path.join(target, "body-text"), first.get_content())
    # The folder appears whole or not at all.
    os.rename(target, os.path.join(folder, str(number)))


class Handler:
    def __init__(self, folder, refused, multiline):
        self.folder = folder
        self.refused = set(refused)
        self.multiline = multiline

    def reply(self, code, text):
        if not self.multiline:
            return "%d %s" % (code, text)
        return "%d-%s\r\n%d-more\r\n%d %s" % (code, text, code, code, text)

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address in self.refused:
            return "550 No such user <%s>" % address
        envelope.rcpt_tos.append(address)
        return self.reply(250, "OK")

    async def handle_DATA(self, server, session, envelope):
        record(self.folder, envelope)
        return self.reply(250, "Message accepted")


async def silent(reader, writer):
    await asyncio.sleep(3600)


async def greet_only(reader, writer):
    writer.write(b"220 peer.test ready\r\n")
    await writer.drain()
    await asyncio.sleep(3600)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--multiline", action="store_true")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--greet-only", action="store_true")
    parser.add_argument("--no-quit-reply", action="store_true")
    parser.add_argument("--watchdog", type=float, default=120)
    options = parser.parse_args()

    # The watchdog ends a peer whose test died without stopping it.
    timer = threading.Timer(options.watchdog, lambda: os.kill(os.getpid(), signal.SIGKILL))
    timer.daemon = True
    timer.start()

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    if options.silent or options.greet_only:
        speaker = silent if options.silent else greet_only
        server = loop.run_until_complete(asyncio.start_server(speaker, "127.0.0.1", 0))
    else:
        from aiosmtpd.smtp import SMTP
        handler = Handler(options.folder, options.refuse, options.multiline)
        base = SMTP
        if options.multiline:
            # DATA's 354 comes from the server itself; make it a three-line reply too.
            class MultiSMTP(base):
                async def push(self, status):
                    if status.startswith("354 "):
                        status = "354-go on\r\n354-more\r\n" + status
                    await super().push(status)
            base = MultiSMTP
        if options.no_quit_reply:
            class NoQuitReply(base):
                async def smtp_QUIT(self, arg):
                    self._handler_coroutine.cancel()
                    self.transport.close()
            base = NoQuitReply
        server_class = base
        factory = lambda: server_class(handler, hostname="peer.test")
        server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    port = server.sockets[0].getsockname()[1]
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()
    loop.run_forever()


if __name__ == "__main__":
    main()
