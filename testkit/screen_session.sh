# Sourced by the checks that run a real program in a virtual X display. Gives each check a
# scratch folder, a display and a fresh home of its own (no earlier settings play a part), stops
# what it started and removes the folder on exit, and tells which frames the screen shows.
#
#   screen_begin NAME SIZE    sets work (the scratch folder), starts Xvfb at SIZE (WxHxDEPTH),
#                             exports DISPLAY, HOME and XDG_RUNTIME_DIR; NAME starts messages
#   screen_start LOG CMD...   runs CMD in a session of its own in the background, output to LOG
#   screen_shows FRAMES SHOT  takes a screenshot to SHOT and prints the numbers of the frames
#                             in the folder FRAMES (frame-0001.png ... as flictool writes them)
#                             that it shows unscaled, pixel for pixel; nothing when none
screen_kit=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
screen_name=screen
screen_pids=()
work=

screen_end() {
  local pid
  for pid in "${screen_pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [[ -z $work ]] || rm -rf "$work"
}

screen_begin() {
  screen_name=$1
  work=$(mktemp -d)
  trap screen_end EXIT
  # Xvfb picks a free display itself and writes its number.
  setsid Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  screen_pids+=($!)
  local _
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || { echo "$screen_name: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$(cat "$work/display")
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
}

screen_start() {
  local log=$1
  shift
  setsid "$@" >"$log" 2>&1 &
  screen_pids+=($!)
}

screen_shows() {
  import -window root "$2"
  python3 "$screen_kit/frames_on_screen.py" "$1" "$2" | cut -d' ' -f2-
}
