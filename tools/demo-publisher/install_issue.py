#!/usr/bin/python3
"""Puts a packed demo issue into a reader storage folder as a finished download leaves it:
the decrypted manifest as "<guid>.xml" and every group unpacked into "<guid>/".
For tests of the viewer and the bookshelf that need an issue on the device without downloading it.

Usage: /usr/bin/python3 install_issue.py --data DIR --guid GUID --storage DIR
"""

import argparse
import io
import os
import sys
import xml.etree.ElementTree as ET
import zipfile

TOOL_DIR = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOL_DIR)

import packer  # noqa: E402


def decrypt(data, settings):
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

    d = Cipher(algorithms.AES(bytes.fromhex(settings["aesKeyHex"])),
               modes.CBC(bytes.fromhex(settings["aesIvHex"]))).decryptor()
    return d.update(data) + d.finalize()


def inside(root, rel):
    """The path of rel below root; refuses names that would leave root."""
    parts = [p for p in rel.replace("\\", "/").split("/") if p]
    if not parts or any(p in (".", "..") for p in parts) or ":" in parts[0]:
        raise ValueError("refused entry name %r" % rel)
    path = os.path.realpath(os.path.join(root, *parts))
    if not path.startswith(os.path.realpath(root) + os.sep):
        raise ValueError("refused entry name %r" % rel)
    return path


def install(data_dir, guid, storage):
    settings = packer.load_settings()
    issue = os.path.join(data_dir, "content", guid)
    if len(guid) != 36 or not os.path.isdir(issue):
        raise ValueError("no packed issue %r" % guid)
    with open(os.path.join(issue, guid + ".gzip"), "rb") as f:
        plain = decrypt(f.read(), settings)
    os.makedirs(storage, exist_ok=True)
    with open(os.path.join(storage, guid + ".xml"), "wb") as f:
        f.write(plain)
    root = ET.fromstring(plain.decode("utf-8").rstrip("".join(chr(c) for c in range(32))))
    for group in root:
        chunks = []
        for c in group.findall("Chunk"):
            with open(inside(issue, c.text), "rb") as f:
                chunks.append(f.read())
        data = b"".join(chunks)
        if group.tag == "MediaFileGroups":
            target = inside(os.path.join(storage, guid), group.findtext("FileName"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
            continue
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            for name in z.namelist():
                target = inside(storage, name)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(z.read(name))


def main(argv=None):
    ap = argparse.ArgumentParser(description="Installs a packed demo issue into a reader storage folder.")
    ap.add_argument("--data", required=True)
    ap.add_argument("--guid", required=True)
    ap.add_argument("--storage", required=True)
    args = ap.parse_args(argv)
    try:
        install(args.data, args.guid, args.storage)
    except (OSError, ValueError, ET.ParseError, zipfile.BadZipFile) as e:
        sys.stderr.write("install_issue: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
