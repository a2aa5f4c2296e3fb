"""Self-signed TLS certificate for the demo dashboard.

The certificate names "localhost" (DNS:localhost and IP:127.0.0.1). It is made
once with the openssl command-line tool and then reused, because the app build
embeds the certificate file and trusts exactly that certificate.
"""

import fcntl
import os
import subprocess
from dataclasses import dataclass
from pathlib import Path

CERT_FILE_NAME = "cert.pem"
KEY_FILE_NAME = "key.pem"
LOCK_FILE_NAME = ".lock"
VALID_DAYS = 3650
SUBJECT = "/CN=localhost"
SUBJECT_ALT_NAME = "subjectAltName=DNS:localhost,IP:127.0.0.1"


class CertificateError(Exception):
    """The certificate could not be made or found."""


@dataclass(frozen=True)
class CertificatePaths:
    cert: Path
    key: Path


def paths_in(cert_dir):
    cert_dir = Path(cert_dir)
    return CertificatePaths(cert=cert_dir / CERT_FILE_NAME, key=cert_dir / KEY_FILE_NAME)


def ensure_certificate(cert_dir):
    """Returns the certificate and key in cert_dir, making them first if absent.

    A lock file serialises concurrent callers (parallel test runs share one
    folder), and the files appear only once complete.
    """
    cert_dir = Path(cert_dir)
    cert_dir.mkdir(mode=0o700, parents=True, exist_ok=True)
    paths = paths_in(cert_dir)
    with open(cert_dir / LOCK_FILE_NAME, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (paths.cert.is_file() and paths.key.is_file()):
            _generate(paths)
    return paths


def _generate(paths):
    partial_cert = paths.cert.with_suffix(".pem.partial")
    partial_key = paths.key.with_suffix(".pem.partial")
    command = [
        "openssl", "req", "-x509",
        "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
        "-nodes", "-sha256",
        "-days", str(VALID_DAYS),
        "-subj", SUBJECT,
        "-addext", SUBJECT_ALT_NAME,
        "-keyout", str(partial_key),
        "-out", str(partial_cert),
    ]
    # The private key must never be readable by others, not even briefly.
    old_umask = os.umask(0o077)
    try:
        result = subprocess.run(command, capture_output=True, text=True, check=False)
    except FileNotFoundError as error:
        raise CertificateError("the openssl command is not installed") from error
    finally:
        os.umask(old_umask)
    if result.returncode != 0:
        partial_cert.unlink(missing_ok=True)
        partial_key.unlink(missing_ok=True)
        raise CertificateError("openssl failed: " + result.stderr.strip())
    os.replace(partial_key, paths.key)
    os.chmod(partial_cert, 0o644)
    os.replace(partial_cert, paths.cert)
