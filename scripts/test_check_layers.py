#!/usr/bin/env python3
"""The layer check on a small planted tree: a clean one passes, and each kind of fault is named."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

CMAKE = """
nw_module(low)
nw_module(mid DEPS low LIBS sqlite)
nw_module(high DEPS mid LIBS bullet)   # stands on low through mid
"""

CLEAN = {
    "engine/low/Low.h": '#include <vector>\n#include <nlohmann/json.hpp>\n',
    "engine/mid/Mid.h": '#include "engine/low/Low.h"\n',
    "engine/mid/Mid.cpp": '#include "engine/mid/Mid.h"\n#include <sqlite3.h>\n',
    "engine/high/High.h": '#include "engine/mid/Mid.h"\n#include "engine/low/Low.h"\n',
    "engine/high/detail/Backend.h": '#include <btBulletDynamicsCommon.h>\n',
    "engine/high/High.cpp": '#include "engine/high/detail/Backend.h"\n',
    "src/Game.cpp": '#include "engine/high/High.h"\n',
}

# Each planted fault: the file, what it says, and a piece of the message the check must print.
PLANTED = [
    ("engine/low/Up.h", '#include "engine/mid/Mid.h"\n', "engine/low includes \"engine/mid/Mid.h\""),
    ("engine/mid/Pub.h", '#include <sqlite3.h>\n', "public header includes third-party <sqlite3.h>"),
    ("engine/mid/Other.cpp", '#include <btBulletDynamicsCommon.h>\n', "which engine/mid does not wrap"),
    ("engine/low/Game.cpp", '#include "src/Game.h"\n', "engine code includes game code"),
    ("src/Peek.cpp", '#include "engine/high/detail/Backend.h"\n', "game code includes the engine's internal"),
    ("engine/ghost/Ghost.h", '\n', "engine/ghost is not declared with nw_module"),
]


def make_tree(root, extra=None):
    with open(os.path.join(root, "CMakeLists.txt"), "w") as fh:
        fh.write(CMAKE)
    files = dict(CLEAN)
    if extra:
        files[extra[0]] = extra[1]
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as fh:
            fh.write(text)


def run(root):
    r = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        make_tree(root)
        code, out = run(root)
        if code != 0:
            failures.append(f"the clean tree fails:\n{out}")
    for rel, text, says in PLANTED:
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, (rel, text))
            code, out = run(root)
            if code == 0 or says not in out or rel not in out:
                failures.append(f"{rel}: expected a failure naming it and saying '{says}', got exit {code}:\n{out}")
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
