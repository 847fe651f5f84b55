#!/usr/bin/env bash
# The viewers' figures on a build: the longest advance() of the GDK-Pixbuf iterator and the
# longest QMovie step over a file whose frames cost more than their time, and frame 1's memory
# in the thumbnailer and through a Qt pipe. Prints them; checks only that each ran.
#   viewer_bench.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-5}
export GDK_PIXBUF_MODULE_FILE=$build/desktop/gdk-pixbuf/tests/environment/loaders.cache
export XDG_DATA_HOME=$build/desktop/gdk-pixbuf/tests/environment/xdg
export FLIC_READER_MODULE=$build/libflicreader.so
export FLIC_PIXBUF_FIXTURES=$build/desktop/gdk-pixbuf/tests/fixtures
costly=$FLIC_PIXBUF_FIXTURES/costly-frames-4096.flc
[[ -f $GDK_PIXBUF_MODULE_FILE ]] || ctest --test-dir "$build" -R gdk_pixbuf.register_loader >/dev/null
/usr/bin/python3 "$here/advance_bench.py" "$costly" "$seconds"
qt_bench=$build/desktop/qt/tests/flic_qt6_viewer_bench
"$qt_bench" movie "$costly" "$seconds"
bash "$here/first_frame_memory_bench.sh" "$qt_bench"
