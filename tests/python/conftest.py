import os
import subprocess

import pytest


def program(name):
    path = os.environ.get("MOVEPLATE_" + name.upper().replace("-", "_"))
    if not path:
        pytest.skip("MOVEPLATE_%s names no program" % name.upper().replace("-", "_"))
    return path


@pytest.fixture
def headless():
    """Runs moveplate-headless on a script in a folder; returns its standard output lines."""
    path = program("headless")

    def run(script, folder):
        done = subprocess.run([path, "-"], input=script, capture_output=True, text=True, cwd=folder, check=True)
        return done.stdout.splitlines()

    return run


@pytest.fixture
def sweep_program():
    return program("sweep")
