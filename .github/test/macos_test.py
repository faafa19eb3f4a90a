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
WORKFLOW = os.path.join(HERE, "..", "workflows", "macos.yml")
STUBS = os.path.join(HERE, "stubs")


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
    def __init__(self, job, name, values=None, env=None, files=None, state=None):
        self.dir = tempfile.mkdtemp(prefix="macos-step-")
        self.temp = os.path.join(self.dir, "runner-temp")
        os.makedirs(self.temp)
        for path, (text, mode) in (files or {}).items():
            full = os.path.join(self.dir, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
            os.chmod(full, mode)
        self.state = os.path.join(self.dir, "state")
        os.makedirs(self.state)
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

    def test_the_stubs_pass_shellcheck(self):
        stubs = [os.path.join(STUBS, n) for n in sorted(os.listdir(STUBS))]
        done = subprocess.run(["shellcheck", "-s", "bash", "-x", "-P", "SCRIPTDIR"] + stubs, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_checks_tests_and_probe_run_whatever_failed_before(self):
        steps = workflow()["jobs"]["mac"]["steps"]
        names = [s.get("name") for s in steps]
        after = names[names.index("The universal build") + 1:names.index("Probe") + 1]
        for s in steps:
            if s.get("name") in after:
                self.assertIn("!cancelled()", str(s.get("if")), s["name"])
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


def probe_trusted(first, then):
    """A probe whose --trusted answers first, then, after a TCC write, then."""
    return ("#!/bin/sh\n[ \"$1\" = --trusted ] || exit 2\n"
            f"if [ -e \"$STUB_STATE/tcc-written\" ]; then t={then}; else t={first}; fi\n"
            "echo \"probe --trusted\" >> \"$STUB_LOG\"\n"
            "if [ \"$t\" = yes ]; then echo trusted; exit 0; fi\necho 'not trusted'; exit 1\n")


class Grant(unittest.TestCase):
    def grant(self, first, then="yes", state=None):
        files = {"build/obj/e2e/probe": (probe_trusted(first, then), 0o755)}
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
        self.assertIn("granted: trusted for Accessibility now", r.out)
        r.close()

    def test_a_write_that_does_not_take_warns(self):
        r = self.grant("no", "no", state={"sip": "disabled"})
        self.assertEqual(r.status, 0, r.out)
        self.assertIn("::warning::written, but still not trusted", r.out)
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
        # Laid out as installed: the panel starts clapper at one path.
        files = sorted(line.split("  ", 1)[1] for line in sums.splitlines())
        self.assertEqual(files, ["./Applications/Ориксан за DaVinci.app/Contents/MacOS/opener",
                                 "./Library/Application Support/Orixan/bin/clapper",
                                 "./Library/Application Support/Orixan/bin/snapshot"])
        self.assertIn("DMG=", r.file("env"))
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
        programs = "folder/Library/Application Support/Orixan/bin/"
        files = {programs + "clapper": ("", 0o755), programs + "snapshot": ("", 0o755),
                 "folder/Applications/Ориксан за DaVinci.app/Contents/MacOS/opener": ("", 0o755),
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
