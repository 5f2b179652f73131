#!/usr/bin/env python3
"""Reads an X window dump (xwd) on standard input and prints a digest of rows FIRST..LAST
(negative counts from the bottom), so a script can wait until part of a window changes."""
import hashlib
import struct
import sys

data = sys.stdin.buffer.read()
fields = struct.unpack('>25I', data[:100])
header_size, height, bytes_per_line, ncolors = fields[0], fields[5], fields[12], fields[19]
pixels = data[header_size + 12 * ncolors:]
first, last = int(sys.argv[1]), int(sys.argv[2])
first = first if first >= 0 else height + first
last = last if last >= 0 else height + last
print(hashlib.sha1(pixels[first * bytes_per_line:(last + 1) * bytes_per_line]).hexdigest())
