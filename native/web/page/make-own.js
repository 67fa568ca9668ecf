// "Make your own": the visitor's picture, captions, font, title, credits and
// song made into a release by the kit (kit.js and kit.wasm: make-intro's own content making in
// WebAssembly, native/web/kit/), which gives the same INTRO.EXE, FILE_ID.DIZ
// and README.TXT as make-intro for the same inputs. The kit, the prebuilt
// program and our release are loaded only when the panel is first opened;
// nothing leaves the browser. Preview plays the release in the page's own
// player; Download release saves its ZIP, deflated by fflate (loaded with the
// kit).
'use strict';

const kitPanel = $('kit'), makeOwnButton = $('make-own');
const kitPreview = $('kit-preview'), kitDownload = $('kit-download');
let kit = null;  // the kit's module, once loaded (a promise)

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

function loadScript(name) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = name;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${name} cannot be loaded`));
    document.head.append(script);
  });
}

// The kit with what it makes every release from in its /kit: the prebuilt
// program, our release, our song, our glyph settings and our font's sheet of
// every caption character.
const KIT_FILES = ['intro-program.exe', 'our-intro.exe', 'our-song.s3m', 'our-glyph-settings.txt',
                   'our-caption-glyphs.hsi'];
function loadKit() {
  kit ??= (async () => {
    await Promise.all([loadScript('kit.js'), loadScript('fflate.js')]);
    const [module, ...files] = await Promise.all([createKit(), ...KIT_FILES.map(fetchBytes)]);
    for (const dir of ['/kit', '/in', '/release']) module.FS.mkdirTree(dir);
    KIT_FILES.forEach((name, i) => module.FS.writeFile(`/kit/${name}`, files[i]));
    return module;
  })();
  return kit;
}

function showKitMessages(lines) {
  $('kit-messages').replaceChildren(...lines.map(([text, kind]) => {
    const item = document.createElement('li');
    item.textContent = text;
    if (kind) item.className = kind;
    return item;
  }));
}

// The picture chosen or dropped (a File), or null for ours.
let kitPicture = null;

makeOwnButton.addEventListener('click', () => {
  const open = kitPanel.hidden;
  kitPanel.hidden = !open;
  makeOwnButton.setAttribute('aria-expanded', String(open));
  if (!open) return;
  showKitMessages([['Loading the kit…']]);
  loadKit().then(() => {
    showKitMessages([]);
    kitPreview.disabled = kitDownload.disabled = false;
  }, (e) => showKitMessages([[`The kit cannot be loaded: ${e.message || e}`, 'refused']]));
});

$('kit-picture').addEventListener('change', () => { kitPicture = $('kit-picture').files[0] ?? null; });
// A picture dropped on the panel is the kit's, not a song for the page.
kitPanel.addEventListener('dragover', (e) => {
  e.preventDefault();
  e.stopPropagation();
  kitPanel.classList.add('dropping');
});
kitPanel.addEventListener('dragleave', () => kitPanel.classList.remove('dropping'));
kitPanel.addEventListener('drop', (e) => {
  e.preventDefault();
  e.stopPropagation();
  kitPanel.classList.remove('dropping');
  document.body.classList.remove('dragging');
  const file = e.dataTransfer?.files[0];
  if (file) {
    kitPicture = file;
    showKitMessages([[`Picture: ${file.name}`]]);
  }
});

// Makes the release of the panel's inputs: { files, zipName, title } or null
// when an input is refused (the kit's words are shown either way).
async function makeRelease() {
  const module = await loadKit();
  for (const name of module.FS.readdir('/in')) if (name !== '.' && name !== '..') module.FS.unlink(`/in/${name}`);
  const set = (name, value) => module.ccall('kit_set', 'boolean', ['string', 'string'], [name, value]);
  set('reset', '');
  const song = $('kit-song').files[0], font = $('kit-font').files[0];
  const given = [['picture', kitPicture], ['song', song], ['font', font]].filter(([, file]) => file);
  for (const [what, file] of given) {
    if (given.some(([other, f]) => other !== what && f.name === file.name)) {
      showKitMessages([[`${file.name}: the picture, the song and the font need names of their own`, 'refused']]);
      return null;
    }
  }
  for (const [what, file] of given) {
    module.FS.writeFile(`/in/${file.name}`, new Uint8Array(await file.arrayBuffer()));
    set(what, file.name);
  }
  for (const name of ['fit', 'blobs', 'caption-row', 'caption-style']) set(name, $(`kit-${name}`).value);
  for (const name of ['background', 'background-colour', 'blob-colour', 'tolerance', 'year', 'length']) {
    set(name, $(`kit-${name}`).value.trim());
  }
  set('dither', $('kit-dither').checked ? '1' : '');
  // Blank lines are no captions, as in a captions file; none leaves ours.
  set('captions', $('kit-captions').value);
  // An empty field leaves the first caption (the title) or no credit.
  for (const name of ['title', 'author', 'group']) if ($(`kit-${name}`).value !== '') set(name, $(`kit-${name}`).value);
  const made = module.ccall('kit_make', 'boolean', [], []);
  const lines = module.UTF8ToString(module._kit_messages()).split('\n').filter((l) => l);
  // A release that plays only with extended memory is marked, as make-intro's
  // summary and texts say it.
  showKitMessages(lines.map((l, i) => [l.trim(), !made && i === lines.length - 1 ? 'refused'
                                                 : l.includes('INTRO.EXE: needs extended memory') ? 'marked' : '']));
  if (!made) return null;
  const files = ['INTRO.EXE', 'FILE_ID.DIZ', 'README.TXT'].map((name) => (
    { name, bytes: module.FS.readFile(`/release/${name}`) }));
  // The song's title is 8-bit text, as the page's own label reads it.
  const at = module._kit_song_title();
  let end = at;
  while (module.HEAPU8[end]) ++end;
  return { files, zipName: module.UTF8ToString(module._kit_zip_name()),
           songTitle: latin1.decode(module.HEAPU8.subarray(at, end)), seconds: module._kit_song_seconds() };
}

function withButtonsBusy(work) {
  kitPreview.disabled = kitDownload.disabled = true;
  return work().catch((e) => showKitMessages([[`The kit failed: ${e.message || e}`, 'refused']]))
    .finally(() => { kitPreview.disabled = kitDownload.disabled = false; });
}

kitDownload.addEventListener('click', () => withButtonsBusy(async () => {
  const release = await makeRelease();
  if (!release) return;
  // FILE_ID.DIZ is the archive's comment too, as in make-intro's archive.
  const zip = releaseZip(release.files, release.files.find((f) => f.name === 'FILE_ID.DIZ').bytes,
                         (bytes) => fflate.deflateSync(bytes, { level: 9 }));
  window.introTest.kitZip = { name: release.zipName, bytes: zip };
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
  link.download = release.zipName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}));

// The release plays in the page's own player at once, as a chosen song does.
kitPreview.addEventListener('click', () => withButtonsBusy(async () => {
  const release = await makeRelease();
  if (!release) return;
  const exe = release.files[0].bytes;
  const chosen = { image: null, file: release.zipName, content: exe, title: release.songTitle,
                   seconds: release.seconds };
  switchTo(chosen, null);
  if (stats.runs === 0) startNow(next);
}));
