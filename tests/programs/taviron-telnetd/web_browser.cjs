// The browser side of the web tests: Debian's chromium or Firefox ESR,
// headless, driven by puppeteer-core, taking one JSON command per line on standard input and
// answering one line each: "ok VALUE" (VALUE as JSON), "error TEXT", or,
// when the browser cannot run at all, "skip TEXT". It ends with its input.
"use strict";
const path = require("path");
const readline = require("readline");

const npm = process.env.TAVIRON_NPM_DIR;
const kPrograms = { chromium: "/usr/bin/chromium", firefox: "/usr/bin/firefox-esr" };
let puppeteer;
let browser = null;
let page = null;

function answer(kind, value) {
  // One line each: a reason's line breaks are written as " | ".
  const text = kind === "ok" ? JSON.stringify(value ?? null) : String(value).replace(/\n/g, " | ");
  process.stdout.write(`${kind} ${text}\n`);
}

async function until(test, limitMs) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > deadline) return null;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The terminal's 25 rows as text.
function screen() {
  return page.evaluate(() => {
    const buffer = window.taviron.terminal.buffer.active;
    const rows = [];
    for (let row = 0; row < 25; ++row) {
      const line = buffer.getLine(buffer.viewportY + row);
      rows.push(line ? line.translateToString(true) : "");
    }
    return rows.join("\n");
  });
}

const commands = {
  async start({ downloads, which }) {
    try {
      puppeteer = require(path.join(npm, "node_modules", "puppeteer-core"));
    } catch (failure) {
      return ["skip", `no puppeteer-core: ${failure.message}`];
    }
    const options = which === "firefox"
      ? {
        browser: "firefox",
        extraPrefsFirefox: {
          "browser.download.dir": downloads,
          "browser.download.folderList": 2,
          "browser.download.useDownloadDir": true,
          "browser.download.always_ask_before_handling_new_types": false,
        },
      }
      : {
        args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage"],
        downloadBehavior: { policy: "allow", downloadPath: downloads },
      };
    try {
      browser = await puppeteer.launch({ executablePath: kPrograms[which], headless: true, ...options });
    } catch (failure) {
      return ["skip", `${which} does not start: ${failure.message.split("\n")[0]}`];
    }
    return ["ok", (await browser.version())];
  },
  async open({ url }) {
    page = await browser.newPage();
    const started = Date.now();
    await page.goto(url, { waitUntil: "load" });
    return ["ok", { title: await page.title(), ms: Date.now() - started }];
  },
  async waitText({ text, limitMs }) {
    const found = await until(async () => (await screen()).includes(text), limitMs);
    return found ? ["ok", true] : ["error", `no "${text}" on the screen:\n${await screen()}`];
  },
  async waitState({ state, limitMs }) {
    const found = await until(
      async () => (await page.evaluate(() => window.taviron.state)) === state, limitMs);
    return found ? ["ok", true] : ["error", `not ${state}: ${await page.evaluate(() => window.taviron.state)}`];
  },
  // At a person's pace: a key every 60 ms.
  async type({ keys }) {
    for (const key of keys) {
      if (key === "\r") await page.keyboard.press("Enter");
      else await page.keyboard.type(key);
      await new Promise((resolve) => setTimeout(resolve, 60));
    }
    return ["ok", true];
  },
  async look() {
    return ["ok", await page.evaluate(() => ({
      state: window.taviron.state,
      node: window.taviron.node,
      focused: document.activeElement === document.querySelector(".xterm-helper-textarea"),
      dialog: document.getElementById("transfer").open,
      file: document.getElementById("transfer-file").textContent,
      uploadChoice: !document.getElementById("upload-choice").hidden,
      saved: window.tavironTransfers.saved,
      sent: window.tavironTransfers.sent,
    }))];
  },
  async screen() {
    return ["ok", await screen()];
  },
  async upload({ files }) {
    const shown = await until(() => page.evaluate(
      () => !document.getElementById("upload-choice").hidden), 60000);
    if (!shown) return ["error", "no upload choice"];
    const input = await page.$("#upload-files");
    await input.uploadFile(...files);
    await page.click("#upload-send");
    return ["ok", true];
  },
  async waitUploadChoice({ limitMs }) {
    const shown = await until(() => page.evaluate(
      () => !document.getElementById("upload-choice").hidden), limitMs);
    return shown ? ["ok", true] : ["error", `no upload choice: ${JSON.stringify(await page.evaluate(() => ({
      dialog: document.getElementById("transfer").open,
      file: document.getElementById("transfer-file").textContent,
      active: window.tavironTransfers.active,
    })))}\n${await screen()}`];
  },
  // Until the running download has brought at least `bytes`.
  async waitReceived({ bytes, limitMs }) {
    const got = await until(() => page.evaluate(
      (least) => window.tavironTransfers.received >= least, bytes), limitMs);
    return got ? ["ok", true] : ["error", `received ${await page.evaluate(() => window.tavironTransfers.received)}`];
  },
  // Closes the tab as soon as the running download has brought `bytes`:
  // the page tells the driver from its own input handler.
  async closeTabAfter({ bytes, limitMs }) {
    let reached;
    const told = new Promise((resolve) => { reached = resolve; });
    await page.exposeFunction("tavironReached", (received) => reached(received));
    await page.evaluate((least) => {
      window.tavironTransfers.onInput = (received) => {
        if (received >= least) {
          window.tavironTransfers.onInput = null;
          window.tavironReached(received);
        }
      };
    }, bytes);
    const received = await Promise.race([
      told, new Promise((resolve) => setTimeout(() => resolve(null), limitMs))]);
    if (received === null) return ["error", "the download did not get that far"];
    await page.close();
    page = null;
    return ["ok", received];
  },
  // Presses the dialog's Cancel from the page itself as soon as the running
  // download has brought `bytes`.
  async cancelAfter({ bytes }) {
    await page.evaluate((least) => {
      window.tavironTransfers.onInput = (received) => {
        if (received >= least) {
          window.tavironTransfers.onInput = null;
          window.tavironCancelledAt = received;
          document.getElementById("transfer-cancel").click();
        }
      };
    }, bytes);
    return ["ok", true];
  },
  async click({ selector }) {
    await page.click(selector);
    return ["ok", true];
  },
  async closeTab() {
    await page.close();
    page = null;
    return ["ok", true];
  },
};

const input = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
input.on("line", (line) => {
  queue = queue.then(async () => {
    try {
      const command = JSON.parse(line);
      const [kind, value] = await commands[command.op](command);
      answer(kind, value);
    } catch (failure) {
      answer("error", String(failure && failure.stack ? failure.stack : failure));
    }
  });
});
input.on("close", () => {
  queue.then(async () => {
    if (browser) await browser.close();
    process.exit(0);
  });
});
