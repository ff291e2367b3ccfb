#!/usr/bin/env python3
"""Compiles sources and headers one at a time, without precompiled headers.

A unity batch compiles several sources as one translation unit, and a layer's
precompiled header brings in the Qt and standard headers it holds: either can
hide an include that a file is missing, which then breaks a plain CMake build
(one translation unit per source). This check compiles each chosen source on
its own with -fsyntax-only, with the flags the build gives it (read from the
build's compile_commands.json, unity batch or not, without the precompiled
header), and each chosen header as the only include of an empty source.

Which files: those given on the command line; else, with --all, every source
and header of lib/, gui/, app/, tests/ and bench/; else the ones changed since
the last commit that was checked whole, together with uncommitted changes,
and with every file whose include closure holds one of them: whatever
includes a changed header, directly or through other headers (found with the
last build's dependency records, `ninja -t deps`, and confirmed with the
compiler's -MM list of each candidate alone).

The commit checked whole is recorded in scripts/include_check_base: after
`--all --record` passes over a clean tree, the file names HEAD, and the
developer commits it. `--record` without `--all` moves the base forward the
cheap way: when every file changed since the recorded base (with the files
whose includes reach them) passes over a clean tree, HEAD counts as
checked whole too, since the base was and everything since has been. Every later run (CI's included, in a fresh clone of any
branch) checks what changed since that commit, so nothing a push brings goes
unchecked, whichever of its commits brought it; the range grows until the next
whole sweep moves the base forward. HALCYRA_INCLUDE_BASE names another base.

With --clang, each file is compiled with clang too, with the warnings as
errors: clang is the fuzz build's compiler, and it warns of some things GCC
lets pass.

Run it after a build: the tests' .moc files come from the build's moc runs.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

ROOTS = ("lib", "gui", "app", "tests", "bench")
SUFFIXES = (".cpp", ".h")


def git(root, *args):
    result = subprocess.run(["git", "-C", root, *args], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


BASE_FILE = os.path.join("scripts", "include_check_base")


def recorded_base(root):
    """The commit id recorded in BASE_FILE (lines starting with # are comments)."""
    try:
        with open(os.path.join(root, BASE_FILE), encoding="utf-8") as f:
            lines = [line.strip() for line in f]
    except OSError:
        return None
    ids = [line for line in lines if line and not line.startswith("#")]
    return ids[0] if ids else None


def main_branch_point(root):
    """HEAD on the main branch (or without one), else where HEAD left it."""
    head = git(root, "rev-parse", "HEAD")
    for ref in ("main", "origin/main", "master", "origin/master"):
        if git(root, "rev-parse", "--verify", "--quiet", ref + "^{commit}") is not None:
            return git(root, "merge-base", "HEAD", ref) or head
    return head


def last_commit_base(root):
    """Without a recorded sweep: the merge base with the main branch, or on the
    main branch itself its last commit."""
    point = main_branch_point(root)
    if point and point != git(root, "rev-parse", "HEAD"):
        return point
    return git(root, "rev-parse", "--verify", "--quiet", "HEAD^")


def choose_base(root):
    """The commit whose tree counts as checked: HALCYRA_INCLUDE_BASE, else the
    recorded base (or, where history was rewritten past it, the last commit
    HEAD shares with it). Exits where the clone does not hold that commit (a
    shallow clone): checking less would pass what was never looked at. Until
    a sweep is recorded, the changes since the main branch (on it, its last
    commit's) are checked, with a note."""
    base = os.environ.get("HALCYRA_INCLUDE_BASE")
    if base:
        return base
    recorded = recorded_base(root)
    if recorded is None:
        print("include check: no whole sweep recorded in %s (run --all --record): "
              "checking the changes since the main branch or of its last commit" % BASE_FILE, flush=True)
        return last_commit_base(root)
    if git(root, "rev-parse", "--verify", "--quiet", recorded + "^{commit}") is None:
        sys.exit("include check: the recorded base %s (%s) is not in this clone; fetch the history "
                 "(git fetch --unshallow) or name a base in HALCYRA_INCLUDE_BASE" % (recorded[:12], BASE_FILE))
    shared = git(root, "merge-base", recorded, "HEAD")
    if shared is None:
        sys.exit("include check: HEAD shares no history with the recorded base %s" % recorded[:12])
    return shared


def record_base(root):
    """Records the swept commit in BASE_FILE when the tree has no uncommitted
    change of a checked file. On a branch it records the commit the branch
    left the main branch at: a branch may be rebased or squashed onto the main
    branch, and its own commits would then be missing there; its changes stay
    in the range, checked once more."""
    dirty = [n for n in (git(root, "status", "--porcelain") or "").splitlines() if in_tree(n[3:])]
    if dirty:
        print("include check: uncommitted changes, base not recorded: %s" % " ".join(n[3:] for n in dirty))
        return False
    base = main_branch_point(root)
    with open(os.path.join(root, BASE_FILE), "w", encoding="utf-8") as f:
        f.write("# The last commit of the main branch whose every source and header compiled on its own\n"
                "# (scripts/include_check.py --all --record, or --record over what changed since the\n"
                "# commit recorded before); the check covers what changed since.\n"
                "%s\n" % base)
    print("include check: recorded %s as the base in %s; commit the file" % (base[:12], BASE_FILE))
    return True


def in_tree(path):
    return path.endswith(SUFFIXES) and path.split("/", 1)[0] in ROOTS


def changed_files(root, base):
    names = set()
    if base:
        names.update((git(root, "diff", "--name-only", "--diff-filter=d", base, "HEAD") or "").splitlines())
    names.update((git(root, "diff", "--name-only", "--diff-filter=d", "HEAD") or "").splitlines())
    names.update((git(root, "ls-files", "--others", "--exclude-standard") or "").splitlines())
    return sorted(n for n in names if in_tree(n) and os.path.isfile(os.path.join(root, n)))


def all_files(root):
    found = []
    for top in ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                path = os.path.relpath(os.path.join(folder, name), root)
                if in_tree(path):
                    found.append(path)
    return sorted(found)


def strip_flags(arguments, source):
    """The compile flags without output, dependency files, precompiled header and source."""
    flags = []
    skip = 0
    for i, arg in enumerate(arguments[1:], start=1):
        if skip:
            skip -= 1
            continue
        if arg in ("-o", "-MT", "-MF", "-MQ"):
            skip = 1
            continue
        if arg == "-include" and i + 1 < len(arguments) and "cmake_pch" in arguments[i + 1]:
            skip = 1
            continue
        if arg == "-Xclang" and i + 1 < len(arguments) and arguments[i + 1] in ("-include-pch", "-include"):
            skip = 3
            continue
        if arg in ("-c", "-MD", "-MMD", "-Winvalid-pch") or arg == source:
            continue
        flags.append(arg)
    return arguments[0], flags


def output_of(arguments):
    for i, arg in enumerate(arguments[:-1]):
        if arg == "-o":
            return arguments[i + 1]
    return None


def load_commands(build, root):
    """Maps every source of the tree to (directory, compiler, flags), and every
    object file the build makes (its path as ninja names it) to the sources
    of the tree it compiles (a unity batch's members)."""
    path = os.path.join(build, "compile_commands.json")
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    commands = {}
    objects = {}
    unity_include = re.compile(r'^#include\s+"([^"]+)"')
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        source = entry["file"]
        compiler, flags = strip_flags(arguments, source)
        record = (entry["directory"], compiler, flags)
        if "/Unity/unity_" in source:
            try:
                with open(source, encoding="utf-8") as f:
                    members = [m.group(1) for m in map(unity_include.match, f) if m]
            except OSError:
                continue
        else:
            members = [source]
        names = []
        for member in members:
            member = os.path.realpath(member)
            if member.startswith(root + os.sep):
                name = os.path.relpath(member, root)
                commands.setdefault(name, record)
                if in_tree(name):
                    names.append(name)
        output = entry.get("output") or output_of(arguments)
        if output and names:
            output = os.path.normpath(os.path.join(entry["directory"], output))
            objects[os.path.relpath(output, build)] = names
    return commands, objects


def include_index(root):
    """What every file of the tree includes: the spelled name to the files."""
    spelled = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')
    index = {}
    for path in all_files(root):
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = spelled.match(line)
                    if m:
                        index.setdefault(m.group(1), set()).add(path)
        except OSError:
            continue
    return index


def header_command(commands, header, index):
    """The flags of a source that includes the header (test support headers
    are built with the flags of the tests that use them), else of a source
    beside the header, or nearest above it."""
    # Breadth first through the headers that include it: a rig header used
    # only by other rig headers takes the flags of the tests using those.
    seen = {header}
    level = [header]
    while level:
        following = []
        for current in level:
            rest = current.split("/", 1)[1]
            users = index.get(rest, set()) | index.get(os.path.basename(current), set())
            for includer in sorted(users):
                if includer in commands and includer != header:
                    return commands[includer]
                if includer not in seen:
                    seen.add(includer)
                    following.append(includer)
        level = following
    folder = os.path.dirname(header)
    while folder:
        beside = sorted(s for s in commands if os.path.dirname(s) == folder)
        if beside:
            return commands[beside[0]]
        folder = os.path.dirname(folder)
    return None


class TreePath:
    """Turns a path a compiler or ninja writes (relative to its folder, or
    absolute) into the path from the clone's root, or None outside the
    checked part of the tree (system headers, generated files)."""

    def __init__(self, root):
        self.root = root
        self.known = {}

    def __call__(self, directory, name):
        key = (directory, name)
        if key not in self.known:
            full = os.path.realpath(os.path.join(directory, name))
            path = os.path.relpath(full, self.root) if full.startswith(self.root + os.sep) else None
            self.known[key] = path if path is not None and in_tree(path) else None
        return self.known[key]


def build_dependencies(build, tree_path):
    """What each object file of the last build read, from the build's
    dependency records (`ninja -t deps`): the object as ninja names it to the
    files of the tree. None where the build has no such records."""
    try:
        result = subprocess.run(["ninja", "-t", "deps"], cwd=build, capture_output=True, text=True)
    except OSError:
        return None
    if result.returncode != 0:
        return None
    read = {}
    current = None
    for line in result.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            current = read.setdefault(line.split(": #deps", 1)[0], set())
        elif current is not None:
            path = tree_path(build, line.strip())
            if path:
                current.add(path)
    return read or None


def compiler_dependencies(root, record, path, tree_path):
    """The files of the tree that compiling the file alone reads (the
    compiler's -MM list), the file itself included; None where the
    preprocessor fails."""
    directory, compiler, flags = record
    if path.endswith(".h"):
        source = '#include "%s"\n' % os.path.join(root, path)
        argv = [compiler, *flags, "-MM", "-MG", "-x", "c++", "-"]
    else:
        source = None
        argv = [compiler, *flags, "-MM", "-MG", os.path.join(root, path)]
    result = subprocess.run(argv, cwd=directory, input=source, capture_output=True, text=True)
    if result.returncode != 0:
        return None
    rule = result.stdout.replace("\\\n", " ")
    names = re.split(r"(?<!\\)\s+", rule.split(": ", 1)[-1].strip())
    found = {tree_path(directory, n.replace("\\ ", " ")) for n in names if n}
    return (found - {None}) | {path}


def textual_includers(index, changed):
    """The files whose #include lines lead to a changed file, directly or
    through other files, with every spelling that could name it (its path
    below the top folder, any shorter tail of it, its name alone): more than
    the compiler would find, never less."""
    by_name = {}
    for spelled in index:
        by_name.setdefault(os.path.basename(spelled), []).append(spelled)
    found = set()
    level = set(changed)
    while level:
        following = set()
        for path in level:
            for spelled in by_name.get(os.path.basename(path), []):
                if path == spelled or path.endswith("/" + spelled):
                    following |= index[spelled] - found
        found |= following
        level = following
    return found


def reaching_changes(root, build, commands, objects, index, changed, jobs):
    """The files of the tree whose include closure holds a changed file.

    The last build's dependency records narrow the search: a source is a
    candidate when its object file read a changed file (for a unity batch,
    each member), a header when every object file that read it read one
    changed file too (a file its closure holds is read wherever it is
    included). Records older than the working tree still find every file: a
    new include that leads to a changed file lies in a changed file, which
    some recorded include reaches first. Each candidate is then run through
    the preprocessor alone (-MM) to keep those whose own closure holds a
    changed file. A file no record names (not built, or included by nothing
    built) is a candidate when its #include lines lead to a changed file."""
    changed = set(changed)
    tree_path = TreePath(root)
    read = build_dependencies(build, tree_path)
    if read is None:
        print("include check: no dependency records in %s (ninja -t deps): the files whose "
              "#include lines lead to a changed file go through the preprocessor" % build, flush=True)
        read = {}
    sources = set()
    recorded = set()
    header_hits = {}
    for obj, files in read.items():
        hits = files & changed
        members = objects.get(obj, [])
        recorded.update(members)
        recorded.update(files)
        if hits:
            sources.update(members)
        for path in files:
            if path.endswith(".h"):
                header_hits[path] = header_hits[path] & hits if path in header_hits else hits
    candidates = sources | {h for h, hits in header_hits.items() if hits}
    candidates |= textual_includers(index, changed) - recorded
    candidates -= changed

    def reaches(path):
        record = header_command(commands, path, index) if path.endswith(".h") else commands.get(path)
        if record is None:
            return path, False
        closure = compiler_dependencies(root, record, path, tree_path)
        # A file the preprocessor cannot read alone is checked, to show why.
        return path, closure is None or bool(closure & changed)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        return {path for path, hit in pool.map(reaches, sorted(candidates)) if hit}


def check(root, commands, index, path, clang):
    if path.endswith(".h"):
        record = header_command(commands, path, index)
        if record is None:
            return path, None
        directory, compiler, flags = record
        source = '#include "%s"\n' % os.path.join(root, path)
        argv = [compiler, *flags, "-fsyntax-only", "-x", "c++", "-"]
    else:
        record = commands.get(path)
        if record is None:
            return path, None
        directory, compiler, flags = record
        source = None
        argv = [compiler, *flags, "-fsyntax-only", os.path.join(root, path)]
    result = subprocess.run(argv, cwd=directory, input=source, capture_output=True, text=True)
    if result.returncode == 0 and clang:
        # GCC's own warning options are unknown to clang.
        argv = ["clang++", *argv[1:], "-Werror", "-Wno-unknown-warning-option"]
        result = subprocess.run(argv, cwd=directory, input=source, capture_output=True, text=True)
    return path, (result.returncode, result.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", help="sources and headers to check (paths from the clone's root)")
    parser.add_argument("--build", default=None, help="the build folder (default $HALCYRA_BUILD_DIR or build)")
    parser.add_argument("--all", action="store_true", help="every source and header of the tree")
    parser.add_argument("--clang", action="store_true", help="compile with clang too, warnings as errors")
    parser.add_argument("--record", action="store_true",
                        help="with --all: when every file passes, record HEAD as the base in " + BASE_FILE)
    parser.add_argument("-j", "--jobs", type=int, default=int(os.environ.get("HALCYRA_JOBS", os.cpu_count() or 1)))
    args = parser.parse_args()
    if args.record and args.files:
        parser.error("--record checks the whole tree or what changed since the recorded base, not named files")

    root = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    build = os.path.realpath(args.build or os.environ.get("HALCYRA_BUILD_DIR") or os.path.join(root, "build"))
    commands, objects = load_commands(build, root)
    index = include_index(root)

    if args.files:
        files = sorted({os.path.relpath(os.path.realpath(f), root) for f in args.files})
        what = "the given files"
    elif args.all:
        files = all_files(root)
        what = "every file"
    else:
        if args.record and (os.environ.get("HALCYRA_INCLUDE_BASE") or recorded_base(root) is None):
            parser.error("--record without --all needs a recorded base to move forward from")
        base = choose_base(root)
        changed = changed_files(root, base)
        reaching = reaching_changes(root, build, commands, objects, index, changed, args.jobs) if changed else set()
        files = sorted(set(changed) | reaching)
        shown = base[:12] if base else "nothing"
        what = "the files changed since %s and the files whose includes reach them" % shown
        print("include check: %d files to check since %s (%d changed, %d reach a changed file)"
              % (len(files), shown, len(changed), len(reaching)), flush=True)

    failed = []
    unbuilt = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for path, outcome in pool.map(lambda p: check(root, commands, index, p, args.clang), files):
            if outcome is None:
                unbuilt.append(path)
            elif outcome[0] != 0:
                failed.append(path)
                print("include check: %s does not compile on its own" % path, file=sys.stderr)
                print(outcome[1], file=sys.stderr)
    checked = len(files) - len(unbuilt)
    if unbuilt:
        print("include check: not in this build, not checked: %s" % " ".join(unbuilt))
    if failed:
        print("include check: %d of %d files do not compile on their own: %s"
              % (len(failed), checked, " ".join(failed)), file=sys.stderr)
        return 1
    print("include check: %d files (%s) compile on their own" % (checked, what))
    if args.record:
        record_base(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
