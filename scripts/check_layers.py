#!/usr/bin/env python3
"""Checks the engine's layers over the #include lines of the tree.

The layers are the nw_module(...) calls in CMakeLists.txt:

    nw_module(physics DEPS time LIBS bullet)

A module may include its own headers and those of the modules it stands on (DEPS, followed
through), never one above it. Fails (exit 1, one line per fault) when:
  - an engine module includes a header of a module it does not stand on, or game code;
  - a public engine header (not under detail/) includes a third-party header: only the standard
    library and nlohmann/json (the engine's value type) may appear there;
  - an engine file includes a third-party library its module does not wrap (LIBS);
  - game code (src/, platform/, apps/) includes an engine detail/ header.

Usage: check_layers.py [--root DIR]   (default: the repository this script is in)
"""
import argparse
import os
import re
import sys

# Headers whose layer is not their folder's. Their paths stay (much code includes them); the
# architecture notes say where each stands.
HEADER_MODULE = {
    # Component registration names GameObject: it stands on scene, and only component code
    # (scene and above) includes it.
    "engine/reflect/Register.h": "scene",
}
# Header-only primitives with no engine includes of their own, usable from any module.
STANDALONE = {"engine/events/Event.h"}

# Third-party headers (by include path prefix) and the library of nw_module's LIBS that wraps them.
THIRD_PARTY = [
    ("SDL", "sdl2"), ("AL/", "openal"), ("epoxy/", "epoxy"), ("GL/", "epoxy"), ("EGL/", "epoxy"),
    ("bt", "bullet"), ("BulletCollision/", "bullet"), ("BulletDynamics/", "bullet"), ("LinearMath/", "bullet"),
    ("Recast", "recast"), ("Detour", "recast"), ("DetourCrowd", "recast"), ("sqlite3", "sqlite"),
    ("stb_", "stb"), ("stb/", "stb"), ("httplib", "httplib"), ("alsa/", "openal"), ("tiny_gltf", "gltf"),
    ("imgui", "imgui"),
]
ALLOWED_PUBLIC = {"nlohmann/json.hpp", "nlohmann/json_fwd.hpp"}
STD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes climits
clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg cstddef
cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected filesystem format
forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits
list locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
string string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version
""".split())
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".inl")


def parse_modules(cmake_text):
    """name -> (deps, libs) from the nw_module(...) calls."""
    modules = {}
    text = re.sub(r"#[^\n]*", "", cmake_text)
    for m in re.finditer(r"\bnw_module\(([^)]*)\)", text):
        words = m.group(1).split()
        if not words:
            continue
        name, deps, libs, section = words[0], [], [], "DEPS"
        for w in words[1:]:
            if w in ("DEPS", "LIBS", "DIRS"):
                section = w
            elif section == "DEPS":
                deps.append(w)
            elif section == "LIBS":
                libs.append(w)
        modules[name] = (deps, libs)
    return modules


def parse_groups(cmake_text):
    """Folder modules grouped under one name (nw_module_group(core reflect events ...))."""
    groups = {}
    text = re.sub(r"#[^\n]*", "", cmake_text)
    for m in re.finditer(r"\bnw_module_group\(([^)]*)\)", text):
        words = m.group(1).split()
        if words:
            groups[words[0]] = words[1:]
    return groups


def closure(modules, name):
    seen, todo = set(), [name]
    while todo:
        n = todo.pop()
        if n in seen:
            continue
        seen.add(n)
        todo.extend(modules.get(n, ([], []))[0])
    return seen


def third_party_lib(header):
    for prefix, lib in THIRD_PARTY:
        if header.startswith(prefix):
            return lib
    return None


def files_under(root, top):
    base = os.path.join(root, top)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for f in sorted(filenames):
            if f.endswith(SOURCE_EXT):
                full = os.path.join(dirpath, f)
                yield os.path.relpath(full, root).replace(os.sep, "/"), full


def includes(full):
    with open(full, encoding="utf-8", errors="replace") as fh:
        for number, line in enumerate(fh, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1) == "<", m.group(2)


def module_of(rel, groups):
    """engine/<folder>/... -> its module (a group's name for a grouped folder), honouring HEADER_MODULE."""
    folder = HEADER_MODULE.get(rel)
    if folder is None:
        parts = rel.split("/")
        folder = parts[1] if len(parts) > 2 and parts[0] == "engine" else None
    for name, members in groups.items():
        if folder in members:
            return name
    return folder


def check(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as fh:
        cmake_text = fh.read()
    modules = parse_modules(cmake_text)
    groups = parse_groups(cmake_text)
    faults = []
    for rel, full in files_under(root, "engine"):
        mod = module_of(rel, groups)
        if mod is None:
            continue
        if mod not in modules:
            faults.append(f"{rel}: engine/{mod} is not declared with nw_module in CMakeLists.txt")
            continue
        below = closure(modules, mod)
        libs = set()
        for m in below:
            libs.update(modules.get(m, ([], []))[1])
        own_libs = set(modules[mod][1])
        public = rel.endswith((".h", ".hpp")) and "/detail/" not in rel
        for number, angled, header in includes(full):
            where = f"{rel}:{number}"
            project = header.split("/")[0] in ("engine", "src", "platform", "apps", "tests", "bench")
            lib = None if project else third_party_lib(header)
            if angled or lib:
                if header in STD_HEADERS:
                    continue
                if public and header not in ALLOWED_PUBLIC:
                    faults.append(f"{where}: public header includes third-party <{header}>; move it behind detail/ or a .cpp")
                if lib and lib not in own_libs:
                    faults.append(f"{where}: <{header}> belongs to {lib}, which engine/{mod} does not wrap (LIBS)")
                continue
            if header.startswith("src/") or header.startswith("platform/"):
                faults.append(f"{where}: engine code includes game code \"{header}\"")
                continue
            if not header.startswith("engine/"):
                continue
            if header in STANDALONE:
                continue
            target = module_of(header, groups)
            if target is None or target == mod:
                continue
            if target not in below:
                faults.append(f"{where}: engine/{mod} includes \"{header}\" of engine/{target}, which it does not stand on")
    for top in ("src", "platform", "apps"):
        for rel, full in files_under(root, top):
            for number, angled, header in includes(full):
                if not angled and header.startswith("engine/") and "/detail/" in header:
                    faults.append(f"{rel}:{number}: game code includes the engine's internal \"{header}\"")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    faults = check(args.root)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print("layers hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
