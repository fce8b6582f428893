# Sourced first by the checks that start the standalone program: runs the
# calling script again on a virtual display of the given size, unless it is
# on one already.
#   . OnAVirtualDisplay.sh <width>x<height> "$@"
screen="$1"
shift
if [ -z "${KORVELLE_ON_VIRTUAL_DISPLAY:-}" ]; then
  export KORVELLE_ON_VIRTUAL_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 ${screen}x24" "$0" "$@"
fi
