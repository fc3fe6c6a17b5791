#!/bin/sh
# Starts the clinic's own copy of the programs (made by the first start, kept
# up to date by renova) when there is one, else the installed programs, whose
# first start makes that copy.
home="${XDG_DATA_HOME:-$HOME/.local/share}/hengsu"
if [ -x "$home/hengsu" ] && [ -f "$home/db/hengsu.conf" ]; then
  cd "$home" && exec "$home/hengsu" "$@"
fi
exec /opt/hengsu/hengsu "$@"
