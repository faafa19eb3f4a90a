#!/usr/bin/env python3
"""The macOS workflow, checked here: it parses, every run block passes
shellcheck as the bash -e that GitHub runs it with, and the steps whose
shell decides what the first Mac run reports run against stand-ins of the
Mac's tools (stubs/), which print what Apple's manual pages show."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
GITHUB = os.path.dirname(HERE)
ROOT = os.path.dirname(GITHUB)
WORKFLOW = os.path.join(GITHUB, "workflows", "macos.yml")
STUBS = os.path.join(HERE, "stubs")
SCRIPTS = os.path.join(GITHUB, "scripts")


def workflow():
    with open(WORKFLOW, encoding="utf-8") as f:
        return yaml.safe_load(f)


def step(job, name):
    for s in workflow()["jobs"][job]["steps"]:
        if s.get("name") == name:
            return s
    raise KeyError(name)


def expand(text, values):
    """The ${{ }} expressions of a run block, replaced as the runner would."""
    def one(m):
        key = m.group(1).strip()
        return values.get(key, "expression")
    return re.sub(r"\$\{\{(.*?)\}\}", one, text)


class Run:
    """One step's run block in a checkout of its own (the step's scripts
    there), with the stand-ins first on the PATH; before(dir) prepares what
    the step finds there."""
    def __init__(self, job, name, values=None, env=None, files=None, state=None, before=None):
        self.dir = tempfile.mkdtemp(prefix="macos-step-")
        self.temp = os.path.join(self.dir, "runner-temp")
        os.makedirs(self.temp)
        os.symlink(GITHUB, os.path.join(self.dir, ".github"))
        for path, (text, mode) in (files or {}).items():
            full = os.path.join(self.dir, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
            os.chmod(full, mode)
        self.state = os.path.join(self.dir, "state")
        os.makedirs(self.state)
        if before:
            before(self.dir)
        for key, text in (state or {}).items():
            with open(os.path.join(self.state, key), "w") as f:
                f.write(text)
        s = step(job, name)
        self.script = os.path.join(self.dir, "step.sh")
        with open(self.script, "w", encoding="utf-8") as f:
            f.write(expand(s["run"], values or {}))
        self.outputs = {n: os.path.join(self.dir, n) for n in ("env", "output", "summary")}
        for path in self.outputs.values():
            open(path, "w").close()
        environment = dict(os.environ)
        environment.update(workflow()["jobs"][job].get("env", {}))
        environment.update(s.get("env", {}) or {})
        environment.update({
            "PATH": STUBS + os.pathsep + os.environ["PATH"],
            "STUB_STATE": self.state, "STUB_LOG": os.path.join(self.state, "calls"),
            "RUNNER_TEMP": self.temp, "HOME": self.dir, "LC_ALL": "C.UTF-8",
            "GITHUB_ENV": self.outputs["env"], "GITHUB_OUTPUT": self.outputs["output"],
            "GITHUB_STEP_SUMMARY": self.outputs["summary"],
            "GITHUB_REF": "refs/heads/main", "GITHUB_REF_NAME": "main"})
        environment.update(env or {})
        # The runner's default shell for a step without one.
        done = subprocess.run(["bash", "-e", self.script], cwd=self.dir, env=environment,
                              capture_output=True, text=True, timeout=60)
        self.status, self.out = done.returncode, done.stdout + done.stderr

    def file(self, name):
        with open(self.outputs[name], encoding="utf-8") as f:
            return f.read()

    def calls(self):
        path = os.path.join(self.state, "calls")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8") as f:
            return f.read()

    def close(self):
        shutil.rmtree(self.dir)


class Parse(unittest.TestCase):
    def test_every_run_block_passes_shellcheck(self):
        for job, definition in workflow()["jobs"].items():
            for s in definition["steps"]:
                if "run" not in s:
                    continue
                script = "#!/bin/bash -e\n" + expand(s["run"], {})
                done = subprocess.run(["shellcheck", "-s", "bash", "-"], input=script, capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, f"{job}: {s.get('name')}\n{done.stdout}")

    def test_the_scripts_and_stubs_pass_shellcheck(self):
        files = [os.path.join(d, n) for d in (SCRIPTS, STUBS) for n in sorted(os.listdir(d))]
        done = subprocess.run(["shellcheck", "-s", "bash", "-x", "-P", "SCRIPTDIR"] + files, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_the_end_to_end_cases_leave_the_job_time_for_the_probe(self):
        for job in ("mac", "shipped-x86_64"):
            e2e, probe = step(job, "End-to-end"), step(job, "Probe")
            self.assertIn("timeout-minutes", e2e, job)
            self.assertIn("timeout-minutes", probe, job)
            self.assertLess(e2e["timeout-minutes"] + probe["timeout-minutes"],
                            workflow()["jobs"][job]["timeout-minutes"] - 15, job)

    def test_macos_26_is_a_row_of_its_own_and_no_two_rows_upload_one_name(self):
        rows = workflow()["jobs"]["mac"]["strategy"]["matrix"]["include"]
        self.assertIn({"runner": "macos-26", "arch": "arm64"}, rows)
        self.assertFalse(workflow()["jobs"]["mac"]["strategy"]["fail-fast"])
        self.assertEqual([r["runner"] for r in rows if r.get("ships")], ["macos-15"])
        for s in workflow()["jobs"]["mac"]["steps"]:
            name = s.get("with", {}).get("name", "")
            if s.get("uses", "").startswith("actions/upload-artifact") and "matrix.ships" not in str(s.get("if")):
                self.assertIn("${{ matrix.runner }}", name, s["name"])

    def test_what_ships_ran_on_intel_before_the_release(self):
        shipped = workflow()["jobs"]["shipped-x86_64"]
        self.assertEqual(shipped["runs-on"], "macos-15-intel")
        self.assertEqual(shipped["needs"], "mac")
        downloaded = {s["with"]["name"] for s in shipped["steps"] if s.get("uses", "").startswith("actions/download-artifact")}
        self.assertEqual(downloaded, {"orixan-mac-build", "orixan-mac-universal"})
        self.assertIn("shipped-x86_64", workflow()["jobs"]["release"]["needs"])

    def test_the_mac_tests_are_discovered_when_they_run(self):
        # Discovery at build time has 5 s; a slow first start on a runner
        # would fail the build.
        for folder in ("e2e", "platform/mac"):
            with open(os.path.join(ROOT, folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = f.read()
            calls = re.findall(r"gtest_discover_tests\((.*?)\)\n", text, re.S)
            self.assertTrue(calls, folder)
            for call in calls:
                self.assertIn("DISCOVERY_MODE PRE_TEST", call, folder)

    def test_checks_tests_and_probe_run_whatever_failed_before(self):
        for job, first in (("mac", "The universal build"), ("shipped-x86_64", "Unpacked where it was built")):
            steps = workflow()["jobs"][job]["steps"]
            names = [s.get("name") for s in steps]
            after = names[names.index(first) + 1:names.index("Probe") + 1]
            self.assertIn("End-to-end", after, job)
            for s in steps:
                if s.get("name") in after:
                    self.assertIn("!cancelled()", str(s.get("if")), f"{job}: {s['name']}")
        names = [s.get("name") for s in workflow()["jobs"]["mac"]["steps"]]
        self.assertLess(names.index("The bundle's Info.plist"), names.index("The tests"))
        self.assertIn("-E '^e2e\\.'", step("mac", "The tests")["run"])


PROBE_TABLE = """probe on macOS 15.5 (24F74) (arm64)

modal-press               DOES NOT HOLD  (relied on)
    assumed: ...
    seen:    Synchronize: -25204 after 9.10 s
"""


class Probe(unittest.TestCase):
    def run_probe(self, script):
        files = {"build/obj/e2e/probe": (script, 0o755)} if script else {}
        return Run("mac", "Probe", {"matrix.arch": "arm64", "matrix.runner": "macos-15"}, files=files)

    def test_a_failing_probe_still_writes_the_summary(self):
        r = self.run_probe("#!/bin/sh\ncat <<'END'\n" + PROBE_TABLE + "END\necho '{}' > \"$2\"\nexit 1\n")
        self.assertEqual(r.status, 1, r.out)
        summary = r.file("summary")
        self.assertIn("### Probe on macos-15", summary)
        self.assertIn("modal-press               DOES NOT HOLD", summary)
        self.assertIn("exited with status 1", summary)
        r.close()

    def test_a_missing_probe_is_said_in_the_summary(self):
        r = self.run_probe(None)
        self.assertEqual(r.status, 127, r.out)
        self.assertIn("exited with status 127", r.file("summary"))
        r.close()

    def test_a_probe_that_holds_passes(self):
        r = self.run_probe("#!/bin/sh\necho 'probe on macOS 15.5'\nexit 0\n")
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("exited with status 0", r.file("summary"))
        r.close()


def probe_trusted(first, then, alone=("yes", "yes")):
    """A probe whose --trusted answers first, then, after a TCC write, then;
    and --trusted-alone the two of alone, before and after a write for the
    probe itself."""
    return ("#!/bin/sh\n"
            "case \"$1\" in\n"
            f"  --trusted) written=tcc-written first={first} then={then} ;;\n"
            f"  --trusted-alone) written=tcc-probe-written first={alone[0]} then={alone[1]} ;;\n"
            "  *) exit 2 ;;\nesac\n"
            "if [ -e \"$STUB_STATE/$written\" ]; then t=$then; else t=$first; fi\n"
            "echo \"probe $1\" >> \"$STUB_LOG\"\n"
            "if [ \"$t\" = yes ]; then echo trusted; exit 0; fi\necho 'not trusted'; exit 1\n")


class Grant(unittest.TestCase):
    def grant(self, first, then="yes", state=None, alone=("yes", "yes")):
        files = {"build/obj/e2e/probe": (probe_trusted(first, then, alone), 0o755)}
        return Run("mac", "Grant Accessibility", files=files, state=state)

    def test_trusted_already_reads_and_writes_nothing(self):
        r = self.grant("yes", state={"sip": "enabled"})
        self.assertEqual(r.status, 0, r.out)
        self.assertNotIn("sqlite3", r.calls())
        self.assertIn("trusted for Accessibility already", r.out)
        self.assertIn("RESPONSIBLE=/usr/local/opt/runner/provisioner/provisioner", r.file("env"))
        r.close()

    def test_sip_on_turns_database_errors_into_a_warning(self):
        r = self.grant("no", "no", state={"sip": "enabled"})
        self.assertEqual(r.status, 0, r.out)
        self.assertRegex(r.out, r"::warning::the system TCC database cannot be read: .*unable to open database file"
                                r".*csrutil: System Integrity Protection status: enabled\.")
        self.assertNotIn("INSERT", r.calls())
        r.close()

    def test_untrusted_is_granted_in_the_system_database_only(self):
        r = self.grant("no", "yes", state={"sip": "disabled"})
        self.assertEqual(r.status, 0, r.out)
        calls = r.calls()
        self.assertIn("INSERT OR REPLACE INTO access", calls)
        self.assertIn("boot_uuid, last_reminded", calls)
        self.assertIn("'/usr/local/opt/runner/provisioner/provisioner', 1, 2", calls)
        self.assertNotIn(r.dir + "/Library", calls, "the user's database is not written")
        self.assertIn("provisioner: granted, trusted for Accessibility now", r.out)
        self.assertNotIn("PROBE_GRANTED", r.file("env"), "trusted alone already")
        r.close()

    def test_the_probe_itself_is_granted_by_its_path_where_it_is_not_trusted_alone(self):
        r = self.grant("yes", state={"sip": "disabled"}, alone=("no", "no"))
        self.assertEqual(r.status, 0, r.out)
        itself = r.dir + "/build/obj/e2e/probe"
        self.assertIn(f"'{itself}', 1, 2", r.calls())
        self.assertNotIn("'/usr/local/opt/runner/provisioner/provisioner', 1, 2", r.calls())
        self.assertIn(f"::warning::{itself}: written, but still not trusted", r.out)
        self.assertIn("PROBE_GRANTED=" + itself, r.file("env"))
        r.close()

    def test_the_responsible_pid_is_found_by_its_executable(self):
        r = self.grant("yes", state={"sip": "enabled", "procinfo": "pid-only"})
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("lsof -a -p 1042 -d txt -Fn", r.calls())
        self.assertIn("RESPONSIBLE=/usr/local/opt/runner/provisioner/provisioner", r.file("env"))
        r.close()

    def test_a_responsible_process_that_lsof_cannot_list_is_said(self):
        r = self.grant("yes", state={"sip": "enabled", "procinfo": "pid-only", "lsof": "gone"})
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("::error::lsof lists no executable for pid 1042", r.out)
        r.close()

    def test_a_write_that_does_not_take_warns(self):
        r = self.grant("no", "no", state={"sip": "disabled"})
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("::warning::/usr/local/opt/runner/provisioner/provisioner: written, but still not trusted", r.out)
        r.close()


def build_tree(changed=None, home=None):
    """Writes before the step the two artifacts of the shipping job: its
    build tree (made in the checkout, or in home) and what ships, the same
    files unless changed names one that differs."""
    def write(checkout):
        artifacts = os.path.join(checkout, "runner-temp", "artifacts")
        tree = os.path.join(checkout, "made", "build")
        app = "Ориксан за DaVinci.app/Contents/MacOS/opener"
        for path in ["clapper", "opener", "snapshot", app, "obj/e2e/e2e_test"]:
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            with open(os.path.join(tree, path), "w", encoding="utf-8") as f:
                f.write("binary " + path)
        with open(os.path.join(tree, "CMakeCache.txt"), "w", encoding="utf-8") as f:
            f.write(f"CMAKE_HOME_DIRECTORY:INTERNAL={home or checkout}\nCMAKE_ROOT:INTERNAL={checkout}\n")
        os.makedirs(artifacts)
        subprocess.run(["tar", "-czf", os.path.join(artifacts, "orixan-mac-build.tar.gz"), "-C",
                        os.path.dirname(tree), "build"], check=True)
        if changed:
            with open(os.path.join(tree, changed), "a", encoding="utf-8") as f:
                f.write(" rebuilt")
        subprocess.run(["tar", "-czf", os.path.join(artifacts, "orixan-mac-universal.tar.gz"), "-C", tree,
                        "clapper", "opener", "snapshot", "Ориксан за DaVinci.app"], check=True)
    return write


class Shipped(unittest.TestCase):
    def unpack(self, **kwargs):
        return Run("shipped-x86_64", "Unpacked where it was built", before=build_tree(**kwargs))

    def test_the_build_tree_holds_the_files_that_ship(self):
        r = self.unpack()
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("the 4 files that ship are those of the build tree", r.out)
        self.assertTrue(os.path.exists(os.path.join(r.dir, "build", "obj", "e2e", "e2e_test")))
        r.close()

    def test_a_program_that_differs_from_what_ships_fails(self):
        r = self.unpack(changed="snapshot")
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("::error::build/snapshot is not the file that ships", r.out)
        r.close()

    def test_a_tree_built_elsewhere_fails(self):
        r = self.unpack(home="/Users/runner/work/other/other")
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("::error::the build was made in '/Users/runner/work/other/other'", r.out)
        r.close()


class Version(unittest.TestCase):
    def test_a_version_tag_sets_the_apps_version(self):
        r = Run("mac", "The version", env={"GITHUB_REF": "refs/tags/v1.2.0", "GITHUB_REF_NAME": "v1.2.0"})
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("CMAKE_OPTIONS=-DOPENER_VERSION=1.2.0", r.file("env"))
        r.close()

    def test_a_branch_keeps_the_default(self):
        r = Run("mac", "The version")
        self.assertEqual(r.status, 0, r.out)
        self.assertEqual(r.file("env"), "")
        r.close()

    def test_a_tag_that_is_no_version_fails(self):
        r = Run("mac", "The version", env={"GITHUB_REF": "refs/tags/v1.2-beta", "GITHUB_REF_NAME": "v1.2-beta"})
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("::error::the tag v1.2-beta is not v and one to three numbers", r.out)
        r.close()


class Build(unittest.TestCase):
    APP = "build/Ориксан за DaVinci.app"

    def binaries(self):
        return {p: ("", 0o755) for p in ["build/clapper", "build/opener", "build/snapshot",
                                         self.APP + "/Contents/MacOS/opener"]}

    def test_slices_and_libraries_as_otool_prints_them(self):
        r = Run("mac", "Architectures, minimum macOS and libraries", files=self.binaries())
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("/usr/lib/libc++.1.dylib", r.out)
        r.close()

    def test_a_homebrew_library_fails(self):
        r = Run("mac", "Architectures, minimum macOS and libraries", files=self.binaries(),
                state={"homebrew": "x86_64"})
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("x86_64: linked from outside the system", r.out)
        r.close()

    def test_a_wrong_minimum_fails(self):
        r = Run("mac", "Architectures, minimum macOS and libraries", files=self.binaries(), state={"minos": "14.0"})
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("arm64 minos is '14.0', not 12.0", r.out)
        r.close()

    def test_ad_hoc_signatures_with_the_runtime(self):
        files = self.binaries()
        files["build/CMakeCache.txt"] = ("CODESIGN_IDENTITY:STRING=-\n", 0o644)
        r = Run("mac", "Signatures, hardened runtime, no entitlements", files=files)
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("flags: adhoc,runtime", r.out)
        self.assertIn("entitlements: no blob", r.out)
        r.close()


IDENTITY = "0123456789ABCDEF0123456789ABCDEF01234567"


class Release(unittest.TestCase):
    def test_the_identity_is_found_without_a_broken_pipe(self):
        r = Run("release", "The Developer ID identity in a keychain of this job",
                env={"P12": "cDEy", "P12_PASSWORD": "pw"})
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("identity=" + IDENTITY, r.file("output"))
        r.close()

    def built(self):
        files = {}
        for p in ["clapper", "opener", "snapshot", "Ориксан за DaVinci.app/Contents/MacOS/opener"]:
            files["built/" + p] = ("", 0o755)
        return files

    def test_the_checked_build_is_signed_again_for_notarization(self):
        r = Run("release", "The programs and the app, signed with the identity", env={"BUILT": "built", "IDENTITY": IDENTITY},
                files=self.built())
        self.assertEqual(r.status, 0, r.out)
        signed = [line for line in r.calls().splitlines() if line.startswith("codesign --force")]
        self.assertEqual(len(signed), 4, signed)
        for line in signed:
            self.assertIn("--options runtime --entitlements cmake/empty.entitlements --timestamp --sign " + IDENTITY, line)
        self.assertTrue(signed[-1].endswith("built/Ориксан за DaVinci.app"), signed[-1])
        r.close()

    def notarize(self, state):
        env = {"BUILT": "built", "NOTARY_KEY": "a2V5", "NOTARY_KEY_ID": "ABC123", "NOTARY_ISSUER_ID": "issuer",
               "IDENTITY": IDENTITY, "VERSION": "1.2.0"}
        return Run("release", "Notarize and staple", env=env, files=self.built(), state=state)

    def test_both_submissions_accepted_and_stapled(self):
        r = self.notarize({})
        self.assertEqual(r.status, 0, r.out)
        calls = r.calls()
        self.assertEqual(calls.count("notarytool submit"), 2, calls)
        self.assertIn("stapler staple built/Ориксан за DaVinci.app", calls)
        self.assertRegex(calls, r"hdiutil create .*orixan-mac-1\.2\.0\.dmg")
        self.assertRegex(calls, r"stapler validate .*orixan-mac-1\.2\.0\.dmg")
        with open(os.path.join(r.temp, "release", "orixan-mac-1.2.0", "SHA256SUMS"), encoding="utf-8") as f:
            sums = f.read()
        self.assertIn("./snapshot", sums)
        self.assertIn("DMG=", r.file("env"))
        r.close()

    def test_a_busy_disk_image_is_made_again_and_what_hdiutil_said_is_shown(self):
        r = self.notarize({"hdiutil-busy": "2"})
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("hdiutil create, attempt 1 of 5: hdiutil: create failed - Resource busy", r.out)
        self.assertIn("attempt 2 of 5", r.out)
        self.assertNotIn("attempt 3 of 5", r.out)
        self.assertEqual(r.calls().count("hdiutil create"), 3)
        self.assertRegex(r.calls(), r"stapler validate .*orixan-mac-1\.2\.0\.dmg")
        r.close()

    def test_a_disk_image_that_stays_busy_fails_with_what_hdiutil_said(self):
        r = self.notarize({"hdiutil-busy": "9"})
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("::error::hdiutil create failed 5 times: hdiutil: create failed - Resource busy", r.out)
        self.assertNotIn("stapler staple " + r.temp, r.calls())
        r.close()

    def test_a_rejected_submission_fails_with_its_status(self):
        r = self.notarize({"notary-status": "Invalid"})
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("::error::notarization of", r.out)
        self.assertIn("'Invalid'", r.out)
        self.assertNotIn("stapler staple", r.calls())
        r.close()

    def test_a_wait_that_ran_out_fails_plainly(self):
        r = self.notarize({"notary-timeout": "yes"})
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("::error::notarytool gave no submission id", r.out)
        r.close()

    def gatekeeper(self, state):
        env = {"FOLDER": "folder", "DMG": "orixan.dmg"}
        files = {"folder/clapper": ("", 0o755), "folder/opener": ("", 0o755), "folder/snapshot": ("", 0o755),
                 "orixan.dmg": ("", 0o644)}
        return Run("release", "Gatekeeper's assessment", env=env, files=files, state=state)

    def test_assessments_off_and_refused_is_a_warning(self):
        r = self.gatekeeper({"spctl": "disabled", "spctl-refuse": "yes"})
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("::warning::Gatekeeper's assessments are off", r.out)
        self.assertNotIn("spctl --assess", r.calls())
        r.close()

    def test_assessments_turned_on_then_required(self):
        r = self.gatekeeper({"spctl": "disabled"})
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("spctl --assess --type open --context context:primary-signature", r.calls())
        r.close()

    def test_an_app_not_notarized_fails(self):
        r = self.gatekeeper({"spctl": "enabled", "spctl-source": "Unnotarized Developer ID"})
        self.assertEqual(r.status, 1, r.out)
        self.assertIn("the app: not accepted as notarized", r.out)
        r.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
