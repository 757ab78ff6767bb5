# Says that the demo in the folder $1 is running already, and where to find it: its
# window's address in a web browser once it serves it. Read by run-demo.sh, before it
# installs or builds anything, and by start-demo.sh.
already_running() {
  echo "The demo is already running (process $(cat "$1/demo.pid" 2>/dev/null || echo '?')) in $1."
  if [ -s "$1/browser.txt" ]; then
    echo "Its window is served to a web browser on this machine at:"
    echo "  $(awk '{print $2}' "$1/browser.txt")?autoconnect=1&resize=scale"
    echo "with the one-time password it printed when it started (kept, for you only, in $1/browser.txt)."
    echo "Use that page, or stop that demo first (or set PV_DEMO_DIR to run another demo elsewhere)."
  else
    echo "Use that window, or close it first (or set PV_DEMO_DIR to run another demo elsewhere)."
  fi
}
