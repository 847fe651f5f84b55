"""Prints the thumbnailer program that GNOME's thumbnail factory (the one Nautilus uses) runs for
a FLIC file, as seen in the programs it starts: python3 thumbnailer_choice.py TRACE_FILE FILE.
Run under strace -f -e trace=execve -o TRACE_FILE; the factory's answer itself is not needed."""
import re
import sys

import gi

gi.require_version("GnomeDesktop", "3.0")
from gi.repository import Gio, GnomeDesktop  # noqa: E402

if len(sys.argv) == 3 and sys.argv[1] == "--report":
    # Only the calls that started a program: the sandbox tries each folder of PATH in turn.
    programs = set(re.findall(r'execve\("([^"]*thumbnailer)".* = 0$', open(sys.argv[2]).read(), re.MULTILINE))
    print(" ".join(sorted(programs)) or "none")
    sys.exit(0)

factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
try:
    factory.generate_thumbnail(Gio.File.new_for_path(sys.argv[1]).get_uri(), "video/x-flic", None)
except Exception:  # the program was started: that is what is asked
    pass
