"""Ethernet frames made by hand, for traffic that no real peer would send or not in such numbers."""

import socket
import struct

FIN, SYN, ACK = 0x01, 0x02, 0x10
MORE_FRAGMENTS = 0x2000
SEGMENT = 1448

TO_SERVER = bytes.fromhex("020000000001 020000000002 0800")
TO_CLIENT = bytes.fromhex("020000000002 020000000001 0800")


def address(dotted):
    return int.from_bytes(socket.inet_aton(dotted))


def checksum(total):
    """The Internet checksum is a remainder: fields of whole 16-bit words may be summed as numbers of any width."""
    return -total % 0xFFFF


def ip(link, source, dest, protocol, payload, fragment=0):
    fields = (0x4500, 20 + len(payload), 0, fragment, 64 << 8 | protocol)
    return link + struct.pack("!6H2I", *fields, checksum(sum(fields) + source + dest), source, dest) + payload


def tcp(link, source, dest, flags, sequence=0, acknowledgement=0, data=b""):
    """The ends are pairs of address and port."""
    fields = (source[1], dest[1], sequence % 2**32, acknowledgement % 2**32, 5 << 12 | flags, 0xFFFF)
    pseudo_header = source[0] + dest[0] + socket.IPPROTO_TCP + 20 + len(data)
    total = pseudo_header + sum(fields) + (int.from_bytes(data) << 8 * (len(data) % 2))
    return ip(link, source[0], dest[0], socket.IPPROTO_TCP, struct.pack("!2H2I4H", *fields, checksum(total), 0) + data)


def connection(client, server, exchanges):
    """The frames of a whole connection. An exchange is a request, and its reply as any number of pieces."""
    sent = received = 1
    yield tcp(TO_SERVER, client, server, SYN)
    yield tcp(TO_CLIENT, server, client, SYN | ACK, 0, sent)
    yield tcp(TO_SERVER, client, server, ACK, sent, received)
    for request, reply in exchanges:
        yield tcp(TO_SERVER, client, server, ACK, sent, received, request)
        sent += len(request)
        for piece in reply:
            for start in range(0, len(piece), SEGMENT):
                yield tcp(TO_CLIENT, server, client, ACK, received + start, sent, piece[start : start + SEGMENT])
            received += len(piece)
            yield tcp(TO_SERVER, client, server, ACK, sent, received)
    yield tcp(TO_SERVER, client, server, FIN | ACK, sent, received)
    yield tcp(TO_CLIENT, server, client, FIN | ACK, received, sent + 1)
    yield tcp(TO_SERVER, client, server, ACK, sent + 1, received + 1)


def fetch(path, *page, media_type=b"text/html"):
    """An exchange of HTTP."""
    head = b"HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n" % (media_type, sum(map(len, page)))
    return b"GET %s HTTP/1.1\r\nHost: site.test\r\n\r\n" % path.encode(), [head + page[0], *page[1:]]


def write_capture(path, frames):
    """Returns the number of frames."""
    count = 0
    with open(path, "wb") as file:
        file.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for count, frame in enumerate(frames, 1):
            file.write(struct.pack("<4I", 0, 0, len(frame), len(frame)) + frame)
    return count
