#!/usr/bin/env python3
"""Every place that shows the program's version shows the one of project() in CMakeLists.txt.

Usage: tests/scripts/version-test.py SOURCE_DIR BUILD_DIR [PROGRAM...]   (run by CTest)
Each PROGRAM answers --version with its name and MAJOR.MINOR. The build's generated files
(Version.h, the Windows version resource and manifest, the man pages, the package's changelog
and CPack's settings), the page's package.json and the file names the read-mes give are
compared with the project's version.
"""
import json
import pathlib
import re
import subprocess
import sys

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) >= 2 and sys.argv[1] in ("-h", "--help") else 2
    source = pathlib.Path(sys.argv[1])
    build = pathlib.Path(sys.argv[2])
    top = (source / "CMakeLists.txt").read_text(encoding="utf-8")
    # One form, MAJOR.MINOR, beside the dialog's caption; four numbers only where Windows asks.
    found = re.search(r"project\(\s*MRV2PSD\s+VERSION\s+(\d+)\.(\d+)\s", top)
    if not found:
        print("FAIL  no project(MRV2PSD VERSION X.Y) in CMakeLists.txt")
        return 1
    major, minor = found.groups()
    full = short = f"{major}.{minor}"
    quad = f"{short}.0.0"
    print(f"project version {full}")

    for program in sys.argv[3:]:
        out = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
        name = pathlib.Path(program).name
        check(out.strip() == f"{name} {short}", f"{name} --version: {out.strip()!r}")

    generated = build / "generated"
    header = (generated / "base/Version.h").read_text(encoding="utf-8")
    check(f'kVersion[] = "{short}"' in header, "base/Version.h kVersion")
    check(f'kTitleVersion[] = "v{major}.{int(minor):02d}"' in header,
          "base/Version.h kTitleVersion (the minor version in two digits)")

    # The resource script takes its version only from the generated header.
    resource = (generated / "app/win/VersionResource.h").read_text(encoding="utf-8")
    check(f"MRV2PSD_VERSION_NUMBERS {major}, {minor}, 0, 0" in resource,
          "VersionResource.h numbers")
    check(f'MRV2PSD_VERSION_TEXT "{short}"' in resource, "VersionResource.h text")
    rc = (source / "app/win/MRV2PSD.rc").read_text(encoding="utf-8")
    info = rc[rc.index("VERSIONINFO"):]
    for key in ("FILEVERSION", "PRODUCTVERSION"):
        check(re.search(rf"^\s*{key}\s+MRV2PSD_VERSION_NUMBERS\s*$", info, re.M) is not None,
              f"MRV2PSD.rc {key} from project()")
    for key in ("FileVersion", "ProductVersion"):
        check(re.search(rf'VALUE "{key}", MRV2PSD_VERSION_TEXT', info) is not None,
              f"MRV2PSD.rc {key} from project()")
    manifest = (generated / "app/win/MRV2PSD.manifest").read_text(encoding="utf-8")
    check(f'name="Quenlow.MRV2PSD" version="{quad}"' in manifest, "MRV2PSD.manifest identity")

    for page in sorted(build.glob("app/*/*.1")):
        th = next(line for line in page.read_text(encoding="utf-8").splitlines()
                  if line.startswith(".TH"))
        check(f'"mrv2psd {short}"' in th, f"man page {page.name}: {th}")

    changelog = build / "packaging/changelog"
    if changelog.exists():
        first = changelog.read_text(encoding="utf-8").splitlines()[0]
        check(first.startswith(f"mrv2psd ({full})"), f"the package's changelog: {first}")
    cpack = build / "CPackConfig.cmake"
    if cpack.exists():
        check(f'set(CPACK_PACKAGE_VERSION "{full}")' in cpack.read_text(encoding="utf-8"),
              "CPack's package version")

    # The page's npm files are private: no version, or the project's.
    for name in ("package.json", "package-lock.json"):
        data = json.loads((source / "app/web" / name).read_text(encoding="utf-8"))
        versions = [data.get("version"), data.get("packages", {}).get("", {}).get("version")]
        check(all(v in (None, full) for v in versions), f"app/web/{name}: {versions}")

    # File names of the packages as the read-mes give them.
    for doc in ("README.md", "scripts/README.md", "packaging/windows/README.txt", "docs/web.md"):
        text = (source / doc).read_text(encoding="utf-8")
        named = set(re.findall(r"mrv2psd[_-](\d+(?:\.\d+)+)", text))
        check(named <= {full}, f"{doc}: package versions {sorted(named) or 'none'}")

    if failures:
        print(f"{len(failures)} place(s) disagree with the project's version {full}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
