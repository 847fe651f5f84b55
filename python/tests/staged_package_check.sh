#!/usr/bin/env bash
# The unpacked python3-flic, as Debian's python3 sees it once installed: it imports from the
# staged dist-packages, takes the staged libflic and, through it, the staged module, reads an
# animation and, with the sample files, the last frame of a.fli through Pillow.
#
#   bash python/tests/staged_package_check.sh ABS_STAGE_DIR ABS_SHARED_DIR
set -euo pipefail
stage=${1:?usage: python/tests/staged_package_check.sh ABS_STAGE_DIR ABS_SHARED_DIR}
shared=${2:?usage: python/tests/staged_package_check.sh ABS_STAGE_DIR ABS_SHARED_DIR}
packages="$stage/usr/lib/python3/dist-packages"
[[ -f $packages/flic/__init__.py && -f $packages/flic/pillow.py && -f $packages/flic/py.typed ]] ||
  { echo "python/tests/staged_package_check.sh: python3-flic put no package in $packages" >&2; exit 1; }
sample="$shared/real/a.fli"
if [[ ! -f $sample ]]; then
  if [[ ${CI:-} == true ]]; then echo "python/tests/staged_package_check.sh: $sample is missing" >&2; exit 1; fi
  sample=""
fi

cd "$stage"
env -u FLIC_READER_MODULE -u FLIC_LIBRARY PYTHONPATH="$packages" /usr/bin/python3 - "$stage" \
  "$stage/usr/share/flictool/examples/bouncing-ball.flc" "$sample" "$shared/golden.json" <<'EOF'
import hashlib, json, sys
import flic, flic.pillow
from PIL import Image
stage, example, sample, golden = sys.argv[1:]
assert flic.__file__.startswith(stage), flic.__file__
with flic.open(example) as animation:
    frames = list(animation)
    assert frames and len(frames[-1].indices) == animation.width * animation.height
assert flic._library._name.startswith(stage), flic._library._name
print(f"python3-flic: {len(frames)} frames of {example.rsplit('/', 1)[-1]} with {flic._library._name[len(stage):]}")
if sample:
    with open(golden) as f:
        expected = json.load(f)["files"]["a.fli"]["rgb24_md5"]
    flic.pillow.register()
    with Image.open(sample) as image:
        image.seek(image.n_frames - 1)
        assert (image.format, image.n_frames) == ("FLIC", len(expected))
        assert hashlib.md5(image.convert("RGB").tobytes()).hexdigest() == expected[-1]
    print("python3-flic: Pillow reads the last frame of a.fli right")
EOF
