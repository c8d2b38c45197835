# SMTP sink on loopback. argv: file that receives each message as
# "FROM:", "TO:" and "HELO:" lines, the data, and a line "=====END=====".
# Recipients that begin with "refuse" are refused.
import asyncio
import sys

from aiosmtpd.smtp import SMTP

out = sys.argv[1]


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refuse"):
            return "550 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        record = "FROM:%s\nTO:%s\nHELO:%s\n%s\n=====END=====\n" % (
            envelope.mail_from, ",".join(envelope.rcpt_tos), session.host_name,
            envelope.original_content.decode("latin-1"))
        with open(out, "a", newline="") as f:
            f.write(record)
        return "250 Message accepted"


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Handler()), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
