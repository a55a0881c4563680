// web_bench: the adapter's web page in headless chromium, for bench/RESULTS.md.
//   node bench/web_bench.cjs page BUILD COUNT   page load (navigation start) to
//       the door's main menu drawn in the page, beside a plain TCP caller of
//       the same adapter's --listen port seeing the same menu, in turn
//   node bench/web_bench.cjs transfer BUILD MB  a ZMODEM download of MB
//       megabytes (sz on the node's line) saved by the page, five runs
// BUILD is the build directory (taviron-telnetd, taviron-sample, page-npm).
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const crypto = require("crypto");

const [mode, buildText, countText] = process.argv.slice(2);
const build = path.resolve(buildText);
const count = Number(countText);
const puppeteer = require(path.join(build, "page-npm", "node_modules", "puppeteer-core"));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

// Starts the adapter on a node and resolves with its two ports.
function startAdapter(adapter, node) {
  const child = spawn(adapter, ["--listen", "127.0.0.1:0", "--web", "127.0.0.1:0", node],
    { stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve, reject) => {
    let said = "";
    child.stdout.on("data", (data) => {
      said += data;
      const telnet = /listening on 127\.0\.0\.1:(\d+)/.exec(said);
      const web = /web page on 127\.0\.0\.1:(\d+)/.exec(said);
      if (telnet && web) resolve({ child, telnet: Number(telnet[1]), web: Number(web[1]) });
    });
    child.on("exit", () => reject(new Error(`the adapter ended: ${said}`)));
  });
}

async function stopAdapter(adapter) {
  adapter.child.removeAllListeners("exit");
  const ended = new Promise((resolve) => adapter.child.on("exit", resolve));
  adapter.child.kill("SIGTERM");
  await ended;
}

// A caller on the telnet port who answers nothing: ms until `text` came.
function telnetToText(port, text) {
  return new Promise((resolve, reject) => {
    const started = process.hrtime.bigint();
    const socket = net.connect(port, "127.0.0.1");
    let got = "";
    socket.on("data", (data) => {
      got += data.toString("latin1");
      if (got.includes(text)) {
        resolve(Number(process.hrtime.bigint() - started) / 1e6);
        socket.destroy();
      }
    });
    socket.on("error", reject);
  });
}

function menuDrawn() {
  const buffer = window.taviron.terminal.buffer.active;
  for (let row = 0; row < 25; ++row) {
    const line = buffer.getLine(row);
    if (line && line.translateToString().includes("Return to BBS")) return true;
  }
  return false;
}

async function untilNodeFree(node) {
  // The next call must find the node free: the previous door has ended.
  for (let i = 0; i < 200; ++i) {
    try {
      execFileSync("flock", ["-n", path.join(node, "taviron-telnetd.lock"), "true"]);
      return;
    } catch (busy) {
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }
}

async function page() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "web-bench-"));
  execFileSync(path.join(build, "taviron-sample"), [path.join(dir, "bbs"), "--remote"]);
  const node = path.join(dir, "bbs", "door");
  const adapter = await startAdapter(path.join(build, "taviron-telnetd"), node);
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true,
    args: ["--no-sandbox", "--disable-gpu"] });
  const web = [];
  const telnet = [];
  for (let run = 0; run < count; ++run) {
    const tab = await browser.newPage();
    await tab.goto(`http://127.0.0.1:${adapter.web}/`);
    await tab.waitForFunction(menuDrawn, { polling: "raf", timeout: 20000 });
    // From the start of the navigation to the frame with the menu.
    web.push(await tab.evaluate(() => performance.now()));
    await tab.close();
    await untilNodeFree(node);
    telnet.push(await telnetToText(adapter.telnet, "Return to BBS"));
    await untilNodeFree(node);
  }
  await browser.close();
  await stopAdapter(adapter);
  fs.rmSync(dir, { recursive: true, force: true });
  console.log(`page load to menu drawn: median ${median(web).toFixed(1)} ms, ` +
    `90th ${percentile(web, 90).toFixed(1)} ms (${count} loads)`);
  console.log(`telnet connect to menu received: median ${median(telnet).toFixed(1)} ms, ` +
    `90th ${percentile(telnet, 90).toFixed(1)} ms`);
  console.log(`RESULT web_page_to_menu_ms ${median(web).toFixed(1)}`);
  console.log(`RESULT web_telnet_to_menu_ms ${median(telnet).toFixed(1)}`);
}

async function transfer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "web-bench-"));
  const node = path.join(dir, "node");
  const bin = path.join(dir, "bin");
  const into = path.join(dir, "into");
  for (const made of [node, bin, into]) fs.mkdirSync(made);
  const size = count * 1000 * 1000;
  const bytes = crypto.randomBytes(size);
  fs.writeFileSync(path.join(dir, "BIG.BIN"), bytes);
  // As in bench_telnet: the "door" is sz sending the file on COM1, found as
  // taviron beside a copy of the adapter.
  fs.writeFileSync(path.join(bin, "taviron"),
    `#!/bin/sh\nexec sz -b -q ${path.join(dir, "BIG.BIN")} <COM1 >COM1\n`, { mode: 0o700 });
  fs.copyFileSync(path.join(build, "taviron-telnetd"), path.join(bin, "taviron-telnetd"));
  fs.chmodSync(path.join(bin, "taviron-telnetd"), 0o755);
  fs.symlinkSync(path.join(build, "web"), path.join(bin, "web"));
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true,
    args: ["--no-sandbox", "--disable-gpu"],
    downloadBehavior: { policy: "allow", downloadPath: into } });
  const seconds = [];
  for (let run = 0; run < 5; ++run) {
    const adapter = await startAdapter(path.join(bin, "taviron-telnetd"), node);
    const tab = await browser.newPage();
    const started = Date.now();
    await tab.goto(`http://127.0.0.1:${adapter.web}/`);
    await tab.waitForFunction((expected) => window.tavironTransfers.saved.some(
      (file) => file.size === expected), { polling: 20, timeout: 300000 }, size);
    seconds.push((Date.now() - started) / 1000);
    const saved = path.join(into, "BIG.BIN");
    for (let i = 0; i < 200 && !fs.existsSync(saved); ++i) {
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    if (!fs.readFileSync(saved).equals(bytes)) throw new Error("the download differs");
    fs.rmSync(saved);
    await tab.close();
    await stopAdapter(adapter);
  }
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
  const mb = size / 1e6;
  seconds.forEach((s, run) => console.log(`run ${run + 1}: web ${s.toFixed(2)} s (${(mb / s).toFixed(1)} MB/s)`));
  console.log(`RESULT web_zmodem_mb_s ${(mb / median(seconds)).toFixed(1)}`);
}

(mode === "page" ? page() : transfer()).catch((failure) => {
  console.error(`web_bench: ${failure.stack || failure}`);
  process.exit(2);
});
