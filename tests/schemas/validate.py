"""Checks the JSON Schemas of assets/schemas against the code and the shipped files against them.

1. `refit schema` run now writes exactly what assets/schemas holds (the schemas follow the
   registered types; after a change to a type, run `refit schema` again).
2. Every JSON file of assets/ that names a "$schema" is valid against it (Draft 2020-12).
3. The test scripts are valid against the script schema.

usage: validate.py REFIT SOURCE_DIR SCRATCH_DIR
"""
import json
import pathlib
import subprocess
import sys

import jsonschema

refit, source, scratch = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
assets = source / "assets"
shipped = assets / "schemas"
problems = []

scratch.mkdir(parents=True, exist_ok=True)
subprocess.run([refit, "--quiet", "schema", "--out", str(scratch)], check=True)
for made in sorted(scratch.glob("*.schema.json")):
    there = shipped / made.name
    if not there.is_file() or there.read_text() != made.read_text():
        problems.append(f"{there.relative_to(source)}: differs from what `refit schema` writes "
                        "now; run `build/tools/refit/refit schema` and commit the result")


def validator(path):
    schema = json.loads(path.read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


validators = {}
checked = 0
for path in sorted(assets.rglob("*.json")):
    if shipped in path.parents:
        continue
    data = json.loads(path.read_text())
    if not isinstance(data, dict) or "$schema" not in data:
        continue
    schema_path = (path.parent / data["$schema"]).resolve()
    if not schema_path.is_file():
        problems.append(f"{path.relative_to(source)}: $schema names no file")
        continue
    if schema_path not in validators:
        validators[schema_path] = validator(schema_path)
    for error in validators[schema_path].iter_errors(data):
        where = "/" + "/".join(str(p) for p in error.absolute_path)
        problems.append(f"{path.relative_to(source)}: {where}: {error.message[:200]}")
    checked += 1

scripts = validator(shipped / "script.schema.json")
for path in sorted((source / "tests" / "scenes").glob("*.json")):
    if path.name.startswith("broken"):
        continue
    for error in scripts.iter_errors(json.loads(path.read_text())):
        problems.append(f"{path.relative_to(source)}: {error.message[:200]}")
    checked += 1

for p in problems:
    print(p)
print(f"{checked} files checked, {len(problems)} problems")
sys.exit(1 if problems else 0)
