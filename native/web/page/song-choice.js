// Songs the visitor gives the page: chosen with the file control or dropped
// anywhere on it, converted by the program's own converter in a new instance
// (nothing leaves the browser), and played from then on; the label under the
// picture and the converter's words below.
'use strict';

// The converter's limit for a song file, refused here in its words before
// the file is read into the program's memory.
const MAX_SONG_BYTES = 8 << 20;

const songFile = $('song-file'), ourSongButton = $('our-song');

function minutes(seconds) {
  const s = Math.round(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

// A release's page names the release, and its song where the song's file
// has no title (make-intro writes both); ours names neither.
const meta = (name) => document.querySelector(`meta[name="${name}"]`)?.content;
const releaseTitle = meta('intro-title'), releaseSong = meta('intro-song');
const OUR_SONG_NAME = releaseTitle ? 'The intro\'s song' : 'Our song';
ourSongButton.textContent = OUR_SONG_NAME;

function showSong() {
  const title = song.title || (song === OUR_SONG ? releaseSong : song.file) || 'untitled';
  const whose = song === OUR_SONG ? OUR_SONG_NAME : `Your song (${song.file})`;
  $('song').textContent = `${whose}: “${title}”, ${minutes(song.seconds)}`;
  ourSongButton.disabled = song === OUR_SONG;
}

function label(forSong, program) {
  forSong.title = cString(program, program._web_song_title());
  forSong.seconds = program._web_song_seconds();
}

function showMessages(lines) {
  const list = $('messages');
  list.replaceChildren(...lines.map(([text, kind]) => {
    const item = document.createElement('li');
    item.textContent = text;
    if (kind) item.className = kind;
    return item;
  }));
}

// The intro goes on with `chosen` at once if it has been started (the page
// may play sound then); before the first Start, Start plays it.
function switchTo(chosen, run) {
  song = chosen;
  showSong();
  const taken = run ?? new Run(chosen);
  replaceNext(taken);
  taken.startUp().catch((e) => taken.reportFailure(e.message || String(e)));
  if (stats.runs > 0) startNow(taken);
}

// Every choice (a file, or our song) counts; a conversion still under way
// when a later choice comes is dropped.
let choices = 0;

async function takeFile(file) {
  const choice = ++choices;
  const keeps = stats.runs > 0 ? 'The current song plays on.' : 'The song stays as it was.';
  if (file.size > MAX_SONG_BYTES) {
    showMessages([[`${file.name}: is larger than 8 MB, the most a song file can be`, 'refused'],
                  [keeps]]);
    return;
  }
  showMessages([[`Converting ${file.name}…`]]);
  // The conversion runs in an instance of its own, which then plays the
  // song; refused or superseded, it is let go at once.
  const run = new Run(OUR_SONG);
  try {
    const [bytes] = await Promise.all([file.arrayBuffer(), run.loaded()]);
    if (choice !== choices) {
      run.release();
      return;
    }
    const program = run.program;
    const began = performance.now();
    const converted = withBytes(program, new Uint8Array(bytes), '_web_convert');
    stats.conversionMs = performance.now() - began;
    const lines = cString(program, program._web_conversion_messages()).split('\n').filter((l) => l)
      .map((l) => [`${file.name}: ${l}`, l.startsWith('warning: ') ? 'warning' : 'refused']);
    if (!converted) {
      run.release();
      showMessages([...lines, [`${file.name} cannot be played. ${keeps}`]]);
      return;
    }
    const at = program._web_conversion_image();
    const chosen = { image: program.HEAPU8.slice(at, at + program._web_conversion_length()), file: file.name };
    withBytes(program, chosen.image, '_web_use_module');
    label(chosen, program);
    showMessages(lines);
    switchTo(chosen, run);
  } catch (e) {
    run.release();
    throw e;
  }
}

function onFile(file) {
  takeFile(file).catch((e) => showMessages([[`${file.name}: cannot be read: ${e.message || e}`, 'refused']]));
}

songFile.addEventListener('change', () => {
  if (songFile.files.length) onFile(songFile.files[0]);
  songFile.value = '';  // the same file again is a new choice
});
ourSongButton.addEventListener('click', () => {
  ++choices;
  showMessages([]);
  switchTo(OUR_SONG, null);
});

// A file dropped anywhere on the page.
let dragDepth = 0;
const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
document.addEventListener('dragenter', (e) => {
  if (!carriesFiles(e)) return;
  ++dragDepth;
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  if (--dragDepth <= 0) {
    dragDepth = 0;
    document.body.classList.remove('dragging');
  }
});
document.addEventListener('dragover', (e) => {
  if (!carriesFiles(e)) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (e) => {
  dragDepth = 0;
  document.body.classList.remove('dragging');
  if (!carriesFiles(e)) return;
  e.preventDefault();
  const file = e.dataTransfer.files[0];
  if (file) onFile(file);
});
