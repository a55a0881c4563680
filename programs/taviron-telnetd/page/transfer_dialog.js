// The transfer dialog: one ZMODEM session at a time. A download shows each
// offered file with its size, a progress bar and the rate, and saves it as a
// browser download; an upload offers a file picker and "No uploads", which
// ends the phase at once. Cancel aborts the session whenever it is pressed.
import Zmodem from "zmodem.js/src/zmodem_browser.js";

const kExtraCancel = [0x18, 0x18, 0x18, 0x18, 0x18];
// How long the line stays quiet before a cancelled sender counts as stopped.
const kQuietAfterCancelMs = 1000;

function sizeText(bytes) {
  if (bytes >= 1048576) return `${(bytes / 1048576).toFixed(1)} MiB`;
  if (bytes >= 1024) return `${(bytes / 1024).toFixed(1)} KiB`;
  return `${bytes} bytes`;
}

function save(name, chunks) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob(chunks, { type: "application/octet-stream" }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

export class TransferDialog {
  constructor(document) {
    const element = (id) => document.getElementById(id);
    this.dialog = element("transfer");
    this.title = element("transfer-title");
    this.file = element("transfer-file");
    this.progress = element("transfer-progress");
    this.rate = element("transfer-rate");
    this.choice = element("upload-choice");
    this.picker = element("upload-files");
    this.session = null;
    this.draining = false;
    this.drainTimer = null;
    // What the browser test reads: files saved and sent so far.
    this.saved = [];
    this.sent = [];
    this.received = 0;
    this.onInput = null;  // the browser test's watch on a running download
    element("transfer-cancel").addEventListener("click", () => this.cancel());
    element("upload-none").addEventListener("click", () => this.close());
    element("upload-send").addEventListener("click", () => this.sendPicked());
    this.dialog.addEventListener("cancel", (event) => {
      event.preventDefault();
      this.cancel();
    });
    window.tavironTransfers = this;
  }

  get active() {
    return this.session !== null;
  }

  // `send` writes bytes to the caller's line.
  run(session, send) {
    this.session = session;
    this.send = send;
    this.stopDraining();
    this.choice.hidden = session.type !== "send";
    this.title.textContent = session.type === "send" ? "Upload" : "Download";
    this.file.textContent = session.type === "send" ? "Pick the files to send." : "Waiting…";
    this.progress.value = 0;
    this.rate.textContent = "";
    if (!this.dialog.open) this.dialog.showModal();
    session.on("session_end", () => this.end());
    if (session.type === "receive") {
      session.on("offer", (offer) => this.receive(offer));
      session.start();
    }
  }

  receive(offer) {
    const { name, size } = offer.get_details();
    const chunks = [];
    let got = 0;
    const started = performance.now();
    this.showFile(name, size);
    offer.on("input", (payload) => {
      chunks.push(new Uint8Array(payload));
      got += payload.length;
      this.received += payload.length;
      if (this.onInput) this.onInput(this.received);
      this.showProgress(got, size, started);
    });
    offer.accept().then(() => {
      save(name, chunks);
      this.saved.push({ name, size: got });
    });
  }

  sendPicked() {
    const files = Array.from(this.picker.files || []);
    const session = this.session;
    if (session === null || files.length === 0) return;
    this.choice.hidden = true;
    let started = performance.now();
    let sentOfFile = 0;
    Zmodem.Browser.send_files(session, files, {
      on_offer_response: (file, transfer) => {
        started = performance.now();
        sentOfFile = 0;
        if (transfer) this.showFile(file.name, file.size);
      },
      on_progress: (file, transfer, piece) => {
        sentOfFile += piece.length;
        this.showProgress(sentOfFile, file.size, started);
      },
      on_file_complete: (file) => this.sent.push({ name: file.name, size: file.size }),
    })
      .then(() => session.close())
      .catch((failure) => this.fail(String(failure)));
  }

  showFile(name, size) {
    this.file.textContent = `${name} (${sizeText(size)})`;
    this.progress.max = Math.max(size, 1);
    this.progress.value = 0;
  }

  showProgress(done, size, started) {
    this.progress.value = Math.min(done, size);
    const seconds = Math.max((performance.now() - started) / 1000, 0.001);
    this.rate.textContent = `${sizeText(done)} of ${sizeText(size)}, ${sizeText(done / seconds)}/s`;
  }

  // "No uploads": the session ends with no file sent.
  close() {
    const session = this.session;
    if (session === null) return;
    this.choice.hidden = true;
    session.close().catch((failure) => this.fail(String(failure)));
  }

  cancel() {
    const session = this.session;
    if (session !== null && !session.has_ended()) {
      // zmodem.js's abort sends five CANs, the fewest a cancel may have.
      // sz caught in the middle of its data does not always take five for a
      // cancel (it then sends the whole file on and waits a minute for an
      // answer that never comes); five more make the run ten, as lrzsz's own
      // cancel has, and it stops.
      this.send(kExtraCancel);
      try {
        session.abort();
      } catch (failure) {
        // Aborted already: nothing more to send.
      }
    }
    this.draining = true;
    this.heard();
    this.end();
  }

  // After a cancel the sender's data still on its way is no text: written to
  // the terminal it would set its modes and could make it answer on the line
  // while the next program starts. It is dropped until the line has been
  // quiet for a moment or the next session opens. Called for every message.
  heard() {
    if (!this.draining) return;
    clearTimeout(this.drainTimer);
    this.drainTimer = setTimeout(() => this.stopDraining(), kQuietAfterCancelMs);
  }

  stopDraining() {
    clearTimeout(this.drainTimer);
    this.drainTimer = null;
    this.draining = false;
  }

  fail(text) {
    this.file.textContent = text;
    this.end();
  }

  end() {
    this.session = null;
    if (this.dialog.open) this.dialog.close();
  }
}
