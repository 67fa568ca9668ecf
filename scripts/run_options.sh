# ./run's command line, read by ./run before it sets anything up and again by
# scripts/show.sh: parse_run_options sets mode (dosbox, native, web, headless,
# video or make), all_frames and play_options, prints the usage and exits 0 for
# --help, or 2 with the usage for an option it does not know.

run_usage() {
  cat <<'TEXT'
usage: ./run [--native | --web | --headless | --video | --make] [--all-frames] [--help] [-- OPTIONS]

  (none)         with a display, INTRO.EXE in a DOSBox window with sound;
                 without one, as --headless
  --native       the intro on the emulated PC in a window with its sound, in
                 real time (build/bin/intro-play; options after -- go to it,
                 e.g. ./run --native -- --aspect 4:3)
  --web          serve the web page (build/web/) on localhost and, with a
                 display, open it in Chromium; WEB_PORT sets the port (8000)
  --headless     render into out/ even when a display is available
  --video        render the intro as out/intro.mp4 (H.264 and AAC, 1280 x 800,
                 70 frames a second); options after -- go to intro-render,
                 e.g. ./run --video -- --aspect 4:3
  --make         make your own intro: build/bin/make-intro with the options
                 after -- (./run --make -- --help lists them)
  --all-frames   with --headless: write every frame drawn (about 2,200 PNGs),
                 not only one every 400h ticks; the contact sheet is thinned
                 from them

The build's log is build/setup.log; it is shown only when the build fails.
TEXT
}

parse_run_options() {
  mode=
  all_frames=0
  play_options=()
  local chosen=
  while (($#)); do
    local arg=$1
    shift
    case "$arg" in
      --) play_options=("$@"); break ;;
      --native | --web | --headless | --video | --make)
        if [ -n "$chosen" ] && [ "$chosen" != "$arg" ]; then
          echo "run: $chosen and $arg exclude each other" >&2
          run_usage >&2
          exit 2
        fi
        chosen=$arg
        mode=${arg#--}
        ;;
      --all-frames) all_frames=1 ;;
      --help | -h) run_usage; exit 0 ;;
      *) echo "run: unknown option $arg" >&2; run_usage >&2; exit 2 ;;
    esac
  done
  if [ -z "$mode" ]; then
    if [ -n "${DISPLAY:-}" ]; then mode=dosbox; else mode=headless; fi
  fi
  if [ "$all_frames" -eq 1 ] && [ "$mode" != headless ]; then
    echo "run: --all-frames is for the headless render (--headless)" >&2
    exit 2
  fi
  if ((${#play_options[@]})) && [ "$mode" != native ] && [ "$mode" != video ] && [ "$mode" != make ]; then
    echo "run: options after -- go to intro-play (--native), intro-render (--video) or make-intro (--make)" >&2
    exit 2
  fi
}
