// Draws page movies with the reference player (@ruffle-rs/ruffle, canvas
// renderer) in Debian's chromium, headless, and writes each picture as PNG.
// Usage: node render.mjs <job.json>
//   job.json: { "modules": "<node_modules folder>", "chromium": "/usr/bin/chromium",
//               "movies": [ { "swf": "<path>", "png": "<path>", "width": w, "height": h } ] }
// Only the loopback interface is used: a small HTTP server serves the player
// and the movies to the page.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const job = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const require = createRequire(path.join(job.modules, 'noop.js'));
const { chromium } = require('playwright-core');
const ruffleDir = path.join(job.modules, '@ruffle-rs', 'ruffle');

const page = `<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;overflow:hidden;background:#000}</style>
<script>
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {
  publicPath: "/ruffle/", polyfills: false, autoplay: "on", unmuteOverlay: "hidden",
  splashScreen: false, letterbox: "off", contextMenu: "off", warnOnUnsupportedContent: false,
  preferredRenderer: "canvas", quality: "best", allowScriptAccess: false, logLevel: "error",
  showSwfDownload: false, openUrlMode: "deny", allowNetworking: "none"
};
</script>
<script src="/ruffle/ruffle.js"></script></head><body>
<script>
window.renderMovie = async (url, w, h) => {
  const player = window.RufflePlayer.newest().createPlayer();
  player.style.width = w + "px";
  player.style.height = h + "px";
  player.style.display = "block";
  document.body.appendChild(player);
  const api = player.ruffle ? player.ruffle() : player;
  await api.load({ url });
  return true;
};
window.canvasPixels = () => {
  const player = document.querySelector("ruffle-player, ruffle-object, ruffle-embed");
  const canvas = player && player.shadowRoot && player.shadowRoot.querySelector("canvas");
  return canvas ? { w: canvas.width, h: canvas.height, url: canvas.toDataURL("image/png") } : null;
};
</script></body></html>`;

const movies = job.movies.map((m, i) => ({ ...m, url: `/movies/${i}.swf` }));
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  let file = null;
  let type = 'application/octet-stream';
  if (url.pathname === '/' || url.pathname === '/index.html') {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(page);
    return;
  }
  const movie = movies.find((m) => m.url === url.pathname);
  if (movie) {
    file = movie.swf;
    type = 'application/x-shockwave-flash';
  } else if (url.pathname.startsWith('/ruffle/')) {
    const name = path.basename(url.pathname);
    file = path.join(ruffleDir, name);
    if (name.endsWith('.js')) type = 'text/javascript';
    if (name.endsWith('.wasm')) type = 'application/wasm';
  }
  if (!file || !fs.existsSync(file)) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': type });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pagemovie-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
const context = await chromium.launchPersistentContext(userDataDir, {
  executablePath: job.chromium || '/usr/bin/chromium',
  headless: true,
  args,
  chromiumSandbox: !isRoot,
  deviceScaleFactor: 1,
  viewport: { width: 64, height: 64 },
});
let failures = 0;
try {
  for (const m of movies) {
    const tab = await context.newPage();
    try {
      await tab.setViewportSize({ width: m.width, height: m.height });
      await tab.goto(`http://127.0.0.1:${port}/index.html`);
      await tab.evaluate(([u, w, h]) => window.renderMovie(u, w, h), [m.url, m.width, m.height]);
      // Give the player a few frames to draw the first one.
      let pixels = null;
      for (let i = 0; i < 40 && !pixels; i++) {
        await tab.waitForTimeout(100);
        const p = await tab.evaluate(() => window.canvasPixels());
        if (p && p.w === m.width && p.h === m.height) pixels = p;
      }
      await tab.waitForTimeout(300);
      pixels = await tab.evaluate(() => window.canvasPixels());
      if (!pixels) throw new Error('no canvas');
      fs.writeFileSync(m.png, Buffer.from(pixels.url.split(',')[1], 'base64'));
    } catch (e) {
      failures++;
      console.error(`${m.swf}: ${e.message}`);
    } finally {
      await tab.close();
    }
  }
} finally {
  await context.close();
  server.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
